#include "app/CZendrelDlg.h"

#include "app/FirstPaint.h"
#include "catalogue/Config.h"
#include "catalogue/FavoritesFile.h"
#include "ids/ControlIds.h"
#include "ids/TimerIds.h"
#include "platform/AtomicFile.h"
#include "platform/Opener.h"
#include "platform/ProgramFolder.h"
#include "platform/StartTrace.h"
#include "skin/SkinPictures.h"
#include "skinrules/FaceLayout.h"
#include "skinrules/ScreenScale.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kColumnWidths[] = {160, 79, 75};
// The dots per inch of both axes on a screen that reports none.
constexpr int kDefaultDpiSum = 192;
// The background picture's size when it cannot be read.
constexpr QSize kDefaultFaceSize(366, 438);
// Without always-on-top the window stays on top only this long.
constexpr int kTopmostAtStartMs = 1000;
// The uninstaller has gone: the catalogue is read again this much later.
constexpr int kRefreshAfterUninstallMs = 1000;

} // namespace

CZendrelDlg::CZendrelDlg(WindowServices services, QWidget* parent)
    : CSkinDialog(parent)
    , services_(std::move(services))
    , timers_(std::make_unique<platform::TimerTable>([this](int id) { OnTimer(id); }, this))
    , channel_(platform::WindowChannel::Create(QCoreApplication::instance()))
    , install_(*this, *timers_, channel_, services_.installerStarter)
    , updateAll_(*this, *timers_, install_, lists_, model_)
    , watches_(*this, *timers_, lists_, model_,
               [this] { listRefresh_.RefreshIn(kRefreshAfterUninstallMs); })
    , listRefresh_(*this, *timers_, lists_, model_, channel_)
    , tray_(*this, *this, *timers_, [this] {
        OnDestroy();
        services_.processExit(1);
    })
{
    FillServiceDefaults();
    install_.onTimedOut = [this] { updateAll_.OnInstallTimedOut(); };
    install_.onFailed = [this] { updateAll_.End(); };
    setObjectName(QString::number(ControlId::kMainWindow));
    setWindowTitle(QStringLiteral("Zendrel"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(MainWindowTemplateSize());
    CreateControls();
    ConnectControls();
}

CZendrelDlg::~CZendrelDlg()
{
    OnDestroy();
}

void CZendrelDlg::FillServiceDefaults()
{
    if (!services_.opener)
        services_.opener = [](const QString& target) { return platform::XdgOpener().Open(target); };
    if (!services_.messageBox)
        services_.messageBox = [this](const QString& text, const QString& caption) {
            ShowMessageBox(text, caption);
        };
    if (!services_.popup)
        services_.popup = [](QMenu& menu, const QPoint& globalPos) { menu.exec(globalPos); };
    if (!services_.processExit)
        services_.processExit = [](int code) {
            // Workers may still run: no static destructors under them, and
            // no files of their transfers left behind.
            platform::RemoveOwnTemporaryFiles();
            std::fflush(nullptr);
            std::_Exit(code);
        };
}

void CZendrelDlg::CreateControls()
{
    list_ = new QTableView(this);
    list_->setObjectName(QString::number(ControlId::kList));
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QString::number(ControlId::kTabControl));
    tabs_->hide();
    search_ = new QLineEdit(this);
    search_->setObjectName(QString::number(ControlId::kSearchBox));
    search_->setFrame(false);
    info_ = new QPlainTextEdit(this);
    info_->setObjectName(QString::number(ControlId::kInfoBox));
    info_->setReadOnly(true);
    info_->setEnabled(false);
    info_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ticker_ = new QLabel(QStringLiteral("ticker area"), this);
    ticker_->setObjectName(QString::number(ControlId::kTickerArea));
    ticker_->setFrameShape(QFrame::Box);
    ticker_->hide();
    sunken_ = new QLabel(this);
    sunken_->setObjectName(QString::number(ControlId::kSunkenFrame));
    sunken_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    sunken_->hide();
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QString::number(ControlId::kOkButton));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QString::number(ControlId::kCancelButton));
    for (QPushButton* button : {ok_, cancel_}) {
        button->setAutoDefault(false);
        button->hide();
    }
    for (int id :
         {ControlId::kLaunchButton, ControlId::kInstallButton, ControlId::kFindMyQuibbitsButton,
          ControlId::kUpdateAllButton, ControlId::kStopButton})
        Button(id)->hide();
    list_->setModel(&model_);
}

void CZendrelDlg::ConnectControls()
{
    const std::pair<int, void (CZendrelDlg::*)()> commands[] = {
        {ControlId::kFavButton, &CZendrelDlg::OnFav},
        {ControlId::kInstallButton, &CZendrelDlg::OnInstall},
        {ControlId::kFindMyQuibbitsButton, &CZendrelDlg::FindMyQuibbits},
        {ControlId::kLaunchButton, &CZendrelDlg::OnLaunch},
        {ControlId::kUpdateAllButton, &CZendrelDlg::OnUpdateAll},
        {ControlId::kStopButton, &CZendrelDlg::OnStop},
        {ControlId::kBugButton, &CZendrelDlg::OnBugReport},
    };
    for (const auto& [id, command] : commands)
        connect(Button(id), &QAbstractButton::clicked, this, command);
    const int tabButtons[] = {ControlId::kGetMoreTab, ControlId::kInstalledTab,
                              ControlId::kFavoritesTab};
    for (int tab = 0; tab < 3; ++tab)
        connect(Button(tabButtons[tab]), &QAbstractButton::clicked, this,
                [this, tab] { OnTabButton(tab); });
    ConnectCommandButtons();
    connect(list_, &QAbstractItemView::doubleClicked, this, [this] { OnListDoubleClick(); });
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { OnListRightClick(list_->viewport()->mapToGlobal(at)); });
    connect(search_, &QLineEdit::textChanged, this, [this] { OnSearchChange(); });
    search_->installEventFilter(this);
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnHeaderClick(column); });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnListSelectionChanged(); });
    SetTabOrder();
}

void CZendrelDlg::SetTabOrder()
{
    // The keyboard meets the controls as the eye reads the face: tabs,
    // search, list, then the buttons below and the corner buttons.
    QWidget* previous = Button(ControlId::kGetMoreTab);
    for (QWidget* next : {static_cast<QWidget*>(Button(ControlId::kInstalledTab)),
                          static_cast<QWidget*>(Button(ControlId::kFavoritesTab)),
                          static_cast<QWidget*>(search_), static_cast<QWidget*>(list_)}) {
        setTabOrder(previous, next);
        previous = next;
    }
    for (int id : {ControlId::kFavButton, ControlId::kLaunchButton, ControlId::kInstallButton,
                   ControlId::kFindMyQuibbitsButton, ControlId::kUpdateAllButton,
                   ControlId::kStopButton, ControlId::kSettingsButton, ControlId::kHelpButton,
                   ControlId::kAccountButton, ControlId::kBugButton}) {
        setTabOrder(previous, Button(id));
        previous = Button(id);
    }
}

QWidget* CZendrelDlg::Control(int controlId) const
{
    if (CBitmapBtn* button = Button(controlId))
        return button;
    return findChild<QWidget*>(QString::number(controlId), Qt::FindDirectChildrenOnly);
}

void CZendrelDlg::PlaceControls()
{
    for (const ControlPlace& place : FaceLayout())
        if (QWidget* control = Control(place.controlId))
            control->setGeometry(place.rect);
}

void CZendrelDlg::ApplyScreenScale()
{
    int dpiSum = kDefaultDpiSum;
    if (const QScreen* screen = this->screen())
        dpiSum = qRound(screen->logicalDotsPerInchX() + screen->logicalDotsPerInchY());
    const QPixmap background = SkinPicture(kBackgroundPicture);
    const ScreenScale scale =
        ScaleForDpiSum(dpiSum, background.isNull() ? kDefaultFaceSize
                                                   : background.deviceIndependentSize().toSize());
    if (scale.resize)
        setFixedSize(scale.windowSize);
    QFont listFont(QStringLiteral("Courier New"));
    listFont.setStyleHint(QFont::TypeWriter);
    listFont.setPointSizeF(scale.listFontPoints);
    list_->setFont(listFont);
}

void CZendrelDlg::SetUpList()
{
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSortingEnabled(false);
    list_->setShowGrid(false);
    list_->setWordWrap(false);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next control instead of walking its cells.
    list_->setTabKeyNavigation(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 2);
    list_->horizontalHeader()->setSectionsClickable(true);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->horizontalHeader()->setStretchLastSection(false);
    for (int column = 0; column < 3; ++column)
        list_->setColumnWidth(column, kColumnWidths[column]);
    // The header and selection in the face's colours; the selection stays
    // visible while the focus is elsewhere.
    list_->horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background-color: #dde4ef; color: #44536e; border: none;"
        " border-right: 1px solid #c3ccda; border-bottom: 1px solid #c3ccda;"
        " font-weight: bold; padding-left: 4px; }"));
    QPalette palette = list_->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, QColor(0x2f, 0x6f, 0xde));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Text, QColor(0x1b, 0x27, 0x40));
    }
    list_->setPalette(palette);
    ShowListBackground(kListLoadingPicture);
}

void CZendrelDlg::ShowListBackground(int picture)
{
    QPalette palette = list_->viewport()->palette();
    palette.setBrush(QPalette::Base, QBrush(SkinPicture(picture, devicePixelRatioF())));
    list_->viewport()->setPalette(palette);
    list_->viewport()->setBackgroundRole(QPalette::Base);
    list_->viewport()->setAutoFillBackground(true);
}

bool CZendrelDlg::OnInitDialog()
{
    // The list's download and scan need only the settings: started first,
    // they run while the face is built and the list is often filled before
    // the window's first paint.
    const std::optional<int> startTab = LoadSettings();
    listRefresh_.Start();
    InitSkin();
    platform::TracePhase("skin-pictures");
    AtNextPaint(this, [] { platform::TracePhase("first-paint"); });
    // Every size of the icon is decoded, and sent to the X server when it is
    // set: done once the window shows. Only a minimised window shows it.
    AfterFirstPaint(this, [this] {
        appIcon_ = AppIcon();
        setWindowIcon(appIcon_);
        tray_.SetIcon(appIcon_);
    });
    PlaceControls();
    ApplyScreenScale();
    QFont infoFont(QStringLiteral("Verdana"));
    infoFont.setPixelSize(14);
    infoFont.setWeight(QFont::Normal);
    info_->setFont(infoFont);
    // Read-only and disabled, yet as readable as enabled text.
    QPalette infoPalette = info_->palette();
    infoPalette.setColor(QPalette::Disabled, QPalette::Base, QColor(0xf7, 0xf9, 0xfc));
    infoPalette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x22, 0x30, 0x4d));
    info_->setPalette(infoPalette);
    SetUpList();
    tabs_->addTab(QStringLiteral("Get more"));
    tabs_->addTab(QStringLiteral("Installed"));
    tabs_->addTab(QStringLiteral("Favorites"));
    searchText_ = SearchPlaceholder();
    PushSearchText(searchText_);
    if (startTab)
        tabs_->setCurrentIndex(*startTab);
    // Topmost from the first frame on; without always-on-top only for the
    // first second, so the newly started window is not lost behind others.
    SetTopmost(true);
    if (!ProcessSettings().Get().alwaysOnTop)
        timers_->Set(TimerId::kTopmostOffTimer, kTopmostAtStartMs);
    tray_.SetUp();
    // What the first screen does not need (the sound module, the update
    // check, the news download) starts once the window is on the screen;
    // CTRL counts as held at start when it is held now.
    AfterFirstPaint(this, [this, ctrlHeldAtStart = CtrlHeld()] {
        PlayStartSound();
        StartSelfUpdate();
        StartTicker(ctrlHeldAtStart);
        fullyStarted_ = true;
    });
    RemoveStaleSetup();
    return true;
}

void CZendrelDlg::RemoveStaleSetup()
{
    platform::RemoveFileIfExists(platform::ProgramFilePath(QStringLiteral("Setup.exe")));
}

void CZendrelDlg::OnTimer(int id)
{
    switch (id) {
    case TimerId::kDownloadAnimTimer:
    case TimerId::kInstallAnimTimer:
    case TimerId::kInstallTimeoutTimer:
    case TimerId::kInstallFailTimer:
        install_.OnTimer(id);
        break;
    case TimerId::kRefreshTimer:
        listRefresh_.OnTimer();
        break;
    case TimerId::kRunWatchTimer:
        watches_.OnRunWatchTimer();
        break;
    case TimerId::kUpdateAllTimer:
        updateAll_.OnTimer();
        break;
    case TimerId::kUninstallWatchTimer:
        watches_.OnUninstallWatchTimer();
        break;
    case TimerId::kTrayHideTimer:
        tray_.OnHideTimer();
        break;
    case TimerId::kTopmostOffTimer:
        OnTopmostOffTimer();
        break;
    default:
        break;
    }
}

void CZendrelDlg::done(int result)
{
    OnDestroy();
    CSkinDialog::done(result);
}

void CZendrelDlg::OnDestroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    // Workers still running find the window gone and stop reaching it.
    channel_->Detach();
    for (int id : {TimerId::kDownloadAnimTimer, TimerId::kInstallAnimTimer, TimerId::kTrayHideTimer,
                   TimerId::kRunWatchTimer, TimerId::kInstallTimeoutTimer,
                   TimerId::kInstallFailTimer, TimerId::kRefreshTimer, TimerId::kUpdateAllTimer,
                   TimerId::kUninstallWatchTimer, TimerId::kTopmostOffTimer})
        timers_->Kill(id);
    tray_.Hide();
    // A favourites file that could not be read is not replaced by nothing.
    if (lists_.favoritesKnown)
        SaveFavoritesFile();
}
