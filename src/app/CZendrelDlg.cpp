#include "app/CZendrelDlg.h"

#include "app/FirstPaint.h"
#include "catalogue/Config.h"
#include "catalogue/FavoritesFile.h"
#include "catalogue/FileNames.h"
#include "catalogue/ListFile.h"
#include "mainlist/ShownText.h"
#include "platform/ProgramFolder.h"
#include "skin/SkinPictures.h"
#include "skinrules/FaceLayout.h"
#include "skinrules/ScreenScale.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTableView>

namespace {
constexpr int kColumnWidths[] = {160, 79, 75};
} // namespace

CZendrelDlg::CZendrelDlg(QWidget* parent)
    : CSkinDialog(parent)
    , timers_(std::make_unique<platform::TimerTable>([this](int id) { OnTimer(id); }, this))
    , requests_(operations::WindowRequests::Create(QCoreApplication::instance()))
{
    setObjectName(QStringLiteral("102"));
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

void CZendrelDlg::CreateControls()
{
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("1013"));
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("1014"));
    tabs_->hide();
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("1015"));
    search_->setFrame(false);
    info_ = new QPlainTextEdit(this);
    info_->setObjectName(QStringLiteral("1041"));
    info_->setReadOnly(true);
    info_->setEnabled(false);
    info_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ticker_ = new QLabel(QStringLiteral("ticker area"), this);
    ticker_->setObjectName(QStringLiteral("1035"));
    ticker_->setFrameShape(QFrame::Box);
    ticker_->hide();
    sunken_ = new QLabel(this);
    sunken_->setObjectName(QStringLiteral("1028"));
    sunken_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    sunken_->hide();
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("1"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("2"));
    for (QPushButton* button : {ok_, cancel_}) {
        button->setAutoDefault(false);
        button->hide();
    }
    for (int id : {1007, 1009, 1031, 1038, 1039})
        Button(id)->hide();
    list_->setModel(&model_);
}

void CZendrelDlg::ConnectControls()
{
    connect(Button(1032), &QAbstractButton::clicked, this, [this] { OnTabButton(0); });
    connect(Button(1033), &QAbstractButton::clicked, this, [this] { OnTabButton(1); });
    connect(Button(1034), &QAbstractButton::clicked, this, [this] { OnTabButton(2); });
    connect(Button(1016), &QAbstractButton::clicked, this, [this] { OnFav(); });
    connect(Button(1009), &QAbstractButton::clicked, this, [this] { OnInstall(); });
    connect(Button(1031), &QAbstractButton::clicked, this, [this] { FindMyQuibbits(); });
    connect(Button(1007), &QAbstractButton::clicked, this, [this] { OnLaunch(); });
    connect(Button(1038), &QAbstractButton::clicked, this, [this] { OnUpdateAll(); });
    connect(Button(1039), &QAbstractButton::clicked, this, [this] { OnStop(); });
    ConnectCommandButtons();
    connect(Button(1040), &QAbstractButton::clicked, this, [this] { OnBugReport(); });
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
    QWidget* previous = Button(1032);
    for (QWidget* next : {static_cast<QWidget*>(Button(1033)), static_cast<QWidget*>(Button(1034)),
                          static_cast<QWidget*>(search_), static_cast<QWidget*>(list_)}) {
        setTabOrder(previous, next);
        previous = next;
    }
    for (int id : {1016, 1007, 1009, 1031, 1038, 1039, 1017, 1025, 1036, 1040}) {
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

void CZendrelDlg::ShowControl(int controlId, bool shown)
{
    if (QWidget* control = Control(controlId))
        control->setVisible(shown);
}

void CZendrelDlg::PlaceControls()
{
    for (const ControlPlace& place : FaceLayout())
        if (QWidget* control = Control(place.controlId))
            control->setGeometry(place.rect);
}

void CZendrelDlg::ApplyScreenScale()
{
    int dpiSum = 192;
    if (const QScreen* screen = this->screen())
        dpiSum = qRound(screen->logicalDotsPerInchX() + screen->logicalDotsPerInchY());
    const QPixmap background = SkinPicture(kBackgroundPicture);
    const ScreenScale scale =
        ScaleForDpiSum(dpiSum, background.isNull() ? QSize(366, 438)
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
    InitSkin();
    appIcon_ = AppIcon();
    // Every size of the icon is decoded and sent to the X server when it is
    // set: done once the window shows, while the list is still loading.
    AfterFirstPaint(this, [this] { setWindowIcon(appIcon_); });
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
    if (const std::optional<int> startTab = LoadSettings())
        tabs_->setCurrentIndex(*startTab);
    // Topmost from the first frame on; without always-on-top only for the
    // first second, so the newly started window is not lost behind others.
    SetTopmost(true);
    if (!ProcessSettings().Get().alwaysOnTop)
        timers_->Set(kTopmostOffTimer, 1000);
    PlayStartSound();
    SetUpTrayIcon();
    StartSelfUpdate();
    StartTicker();
    StartListDownload();
    RemoveStaleSetup();
    return true;
}

void CZendrelDlg::SetInfoText(const QString& text)
{
    // Kept as given, line ends included, so the program reads back what it
    // wrote; shown with plain line breaks.
    infoText_ = text;
    info_->setPlainText(
        ShownText(text, kInfoTextLimit).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
