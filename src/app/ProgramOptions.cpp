/*
 * Builds and runs the Settings dialog. Controls are laid out in dialog units and filled from a
 * copy of the process settings held in members_; on DONE they are read back, the install folder is
 * checked and every value is written through config_. Seams supplies the sound-file and folder
 * pickers and the URL opener, with working defaults filled in for any left empty. Folder changes
 * and Defaults set the process-wide RescanAfterSettings flag, which each new dialog clears. The
 * account link is painted, not a widget, and is hit-tested against a hidden placeholder label's
 * rectangle.
 */
#include "app/ProgramOptions.h"

#include "ids/ControlIds.h"
#include "operations/InstallTexts.h"
#include "platform/Local8Bit.h"
#include "platform/Opener.h"
#include "platform/Paths.h"
#include "platform/ServerAddresses.h"
#include "skin/DialogFont.h"
#include "skinrules/FaceLayout.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

// The id becomes the object name, which is how Control finds the widget by number; id 0 marks a
// static that is never looked up, and the geometry is converted from dialog units to pixels.
template <typename W> W* Place(W* widget, int id, int x, int y, int cx, int cy)
{
    if (id != 0)
        widget->setObjectName(QString::number(id));
    widget->setGeometry(DialogUnitsRect(x, y, cx, cy));
    return widget;
}

// Through the local 8-bit encoding and back, as the settings file keeps it.
QString Narrowed(const QString& text)
{
    return QString::fromLocal8Bit(platform::ToLocal8Bit(text));
}

QFont LinkFont()
{
    // A cell height of 22 pixels, light and underlined.
    QFont font(QStringLiteral("Arial Black"));
    font.setWeight(QFont::ExtraLight);
    font.setUnderline(true);
    // Shrinks one pixel at a time from 22 until the line height fits 22 pixels; if none fits, the
    // loop ends with the size at 7.
    for (int size = 22; size > 6; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).height() <= 22)
            break;
    }
    return font;
}

} // namespace

bool& RescanAfterSettings()
{
    static bool rescan = false;
    return rescan;
}

ProgramOptions::ProgramOptions(QWidget* parent, Seams seams, CConfig config)
    : QDialog(parent)
    , seams_(std::move(seams))
    , config_(std::move(config))
{
    // Any seam the caller left empty gets the real file dialog, folder dialog or opener.
    if (!seams_.pickSoundFile)
        seams_.pickSoundFile = [](QWidget*) {
            QFileDialog dialog(nullptr);
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setDefaultSuffix(QStringLiteral("wav"));
            dialog.selectFile(QStringLiteral("*.wav"));
            // Cancelling gives an empty string, which OnChangeSound takes as no change.
            return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        };
    if (!seams_.pickFolder)
        seams_.pickFolder = [](QWidget* parent) {
            return QFileDialog::getExistingDirectory(parent, QString(), platform::HomeFolder());
        };
    if (!seams_.open)
        seams_.open = [](const QString& url) { return platform::XdgOpener().Open(url); };
    setObjectName(QString::number(ControlId::kSettingsDialog));
    setWindowTitle(QStringLiteral("Settings"));
    // The template's positions are dialog units of this font.
    setFont(DialogFont());
    // 260 by 211 dialog units, converted for the dialog font set just above.
    setFixedSize(DialogUnitsToPixels(260, 211));
    setMouseTracking(true);
    CreateControls();
    // The dialog edits only this copy; nothing reaches the config file until OnDone.
    members_ = ProcessSettings().Get();
    RescanAfterSettings() = false;
    ShowMembers();
}

void ProgramOptions::CreateControls()
{
    toTray_ = Place(new QCheckBox(QStringLiteral("Minimize to tray"), this),
                    ControlId::kMinimizeToTrayCheck, 21, 17, 96, 10);
    onTop_ = Place(new QCheckBox(QStringLiteral("Always on top"), this),
                   ControlId::kAlwaysOnTopCheck, 21, 33, 95, 10);
    // Wider than the template's 91: the face that stands in for the dialog
    // font runs wider than the one the template was measured with.
    playSound_ = Place(new QCheckBox(QStringLiteral("Play sound on startup"), this),
                       ControlId::kPlaySoundCheck, 21, 49, 110, 10);
    Place(new QLabel(QStringLiteral("SOUND FILE"), this), 0, 32, 67, 89, 8);
    soundEdit_ = Place(new QLineEdit(this), ControlId::kSoundFileEdit, 31, 76, 144, 14);
    auto* changeSound = Place(new QPushButton(QStringLiteral("Change"), this),
                              ControlId::kSoundChangeButton, 177, 76, 50, 14);
    Place(new QLabel(QStringLiteral("INSTALL DIRECTORY"), this), 0, 22, 103, 121, 8);
    installEdit_ = Place(new QLineEdit(this), ControlId::kInstallDirEdit, 22, 113, 152, 14);
    auto* changeDir = Place(new QPushButton(QStringLiteral("Change"), this),
                            ControlId::kInstallDirChangeButton, 177, 113, 50, 14);
    Place(new QLabel(QStringLiteral("PREVIOUS QUIBBITS DIRECTORY"), this), 0, 22, 142, 121, 8);
    prevEdit_ = Place(new QLineEdit(this), ControlId::kPreviousDirEdit, 22, 152, 152, 14);
    auto* find = Place(new QPushButton(QStringLiteral("Find"), this),
                       ControlId::kFindPreviousButton, 177, 152, 50, 14);
    auto* done =
        Place(new QPushButton(QStringLiteral("DONE"), this), ControlId::kOkButton, 80, 190, 50, 14);
    done->setDefault(true);
    auto* cancel = Place(new QPushButton(QStringLiteral("Cancel"), this), ControlId::kCancelButton,
                         7, 190, 50, 14);
    // Built but hidden, yet still wired to reject.
    cancel->hide();
    auto* defaults = Place(new QPushButton(QStringLiteral("Defaults"), this),
                           ControlId::kDefaultsButton, 203, 190, 50, 14);
    Place(new QGroupBox(this), 0, 152, 3, 101, 40);
    // A hidden label only marks where the account link is painted and clicked; its text is never
    // shown.
    linkPlace_ = Place(new QLabel(QStringLiteral("Static"), this), ControlId::kSiteLinkPlace, 165,
                       17, 78, 12);
    linkPlace_->hide();
    // Only DONE stays the default, so Enter confirms the dialog instead of pressing a Change, Find
    // or Defaults button.
    for (QPushButton* button : {changeSound, changeDir, find, cancel, defaults})
        button->setAutoDefault(false);
    connect(changeSound, &QPushButton::clicked, this, &ProgramOptions::OnChangeSound);
    connect(changeDir, &QPushButton::clicked, this, &ProgramOptions::OnChangeInstallDir);
    connect(find, &QPushButton::clicked, this, &ProgramOptions::OnFindPrevDir);
    connect(defaults, &QPushButton::clicked, this, &ProgramOptions::OnDefaults);
    connect(done, &QPushButton::clicked, this, &ProgramOptions::OnDone);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* ProgramOptions::Control(int controlId) const
{
    // Looks only among direct children for the id Place gave them, so the unnamed id-0 statics are
    // never found.
    return findChild<QWidget*>(QString::number(controlId), Qt::FindDirectChildrenOnly);
}

void ProgramOptions::ShowMembers()
{
    soundEdit_->setText(members_.soundFile);
    playSound_->setChecked(members_.playSoundOnStart);
    onTop_->setChecked(members_.alwaysOnTop);
    toTray_->setChecked(members_.minimizeToTray);
    installEdit_->setText(members_.installDir);
    prevEdit_->setText(members_.prevInstallDir);
}

void ProgramOptions::ReadControls()
{
    members_.soundFile = soundEdit_->text();
    members_.playSoundOnStart = playSound_->isChecked();
    members_.alwaysOnTop = onTop_->isChecked();
    members_.minimizeToTray = toTray_->isChecked();
    members_.installDir = installEdit_->text();
    members_.prevInstallDir = prevEdit_->text();
}

void ProgramOptions::OnChangeSound()
{
    const QString file = seams_.pickSoundFile(this);
    if (file.isEmpty())
        return;
    // The edit is set too, because ReadControls reads the edits back into members_ on DONE.
    members_.soundFile = file;
    soundEdit_->setText(file);
}

void ProgramOptions::PickFolderInto(QString& member, QLineEdit* edit)
{
    const QString folder = seams_.pickFolder(this);
    if (folder.isEmpty())
        return;
    // An empty pick returns above, leaving the member, the edit and the rescan flag unchanged.
    member = folder;
    edit->setText(folder);
    // Another folder may hold other quibbits.
    RescanAfterSettings() = true;
}

void ProgramOptions::OnChangeInstallDir()
{
    PickFolderInto(members_.installDir, installEdit_);
}

void ProgramOptions::OnFindPrevDir()
{
    PickFolderInto(members_.prevInstallDir, prevEdit_);
}

void ProgramOptions::OnDefaults()
{
    members_.minimizeToTray = false;
    members_.alwaysOnTop = false;
    members_.playSoundOnStart = true;
    members_.soundFile = QString::fromLatin1(kBuiltInSound);
    members_.installDir = platform::DefaultInstallDir();
    members_.prevInstallDir.clear();
    // Defaults always asks for a rescan, since both install folders change.
    RescanAfterSettings() = true;
    ShowMembers();
}

void ProgramOptions::OnDone()
{
    ReadControls();
    // Checked before any write: a refused folder returns with the dialog still open and nothing
    // saved.
    if (const auto problem = operations::InstallFolderProblem(members_.installDir)) {
        RefuseInstallFolder(*problem);
        return;
    }
    namespace key = settingkeys;
    // Failed writes are not reported; each write replaces the file whole,
    // so a failure leaves the previous settings intact.
    config_.WriteString(key::kSound, key::kSoundFile, Narrowed(members_.soundFile));
    config_.WriteString(key::kGeneral, key::kInstallDir, Narrowed(members_.installDir));
    config_.WriteString(key::kGeneral, key::kPrevInstallDir, Narrowed(members_.prevInstallDir));
    // Checkbox values are stored as 1 or 0.
    config_.WriteInt(key::kSound, key::kPlaySoundOnStart, members_.playSoundOnStart ? 1 : 0);
    config_.WriteInt(key::kGeneral, key::kAlwaysOnTop, members_.alwaysOnTop ? 1 : 0);
    config_.WriteInt(key::kGeneral, key::kMinimizeToTray, members_.minimizeToTray ? 1 : 0);
    accept();
}

void ProgramOptions::RefuseInstallFolder(const QString& problem)
{
    // Nothing is written: the stored folder stays until a full path is given.
    QString text = problem + QStringLiteral(". Type or choose a full path; the settings were not "
                                            "saved.");
    // The problem text is capitalised so it can open the message as a sentence.
    text[0] = text[0].toUpper();
    QMessageBox::warning(this, windowTitle(), text);
    installEdit_->setFocus();
    installEdit_->selectAll();
}

void ProgramOptions::OnAccountLink()
{
    // The open seam's result is not checked.
    seams_.open(platform::StoreBase() + QStringLiteral("/account"));
    // Closes as confirmed, without writing the settings.
    ReadControls();
    accept();
}

QRect ProgramOptions::LinkRect() const
{
    return linkPlace_->geometry();
}

void ProgramOptions::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setFont(LinkFont());
    painter.setPen(QColor(0, 0, 255));
    const QRect place = LinkRect();
    // Centred at the top of the place; the text may run below it.
    painter.drawText(QRect(place.left(), place.top(), place.width(), height() - place.top()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                     QStringLiteral("My Account"));
}

void ProgramOptions::mousePressEvent(QMouseEvent* event)
{
    // Only left clicks inside the placeholder's rectangle open the link; other presses go on to
    // QDialog.
    if (event->button() == Qt::LeftButton && LinkRect().contains(event->position().toPoint())) {
        OnAccountLink();
        return;
    }
    QDialog::mousePressEvent(event);
}

void ProgramOptions::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking, turned on in the constructor, delivers moves with no button held, so the
    // hand cursor shows on hover.
    if (LinkRect().contains(event->position().toPoint()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QDialog::mouseMoveEvent(event);
}
