#include "shell/Form1.h"

#include "base/Rounding.h"
#include "map/ProbeMessageBoxes.h"
#include "map/ReachabilityProbe.h"
#include "playback/ChartPanel.h"
#include "shell/DriveList.h"
#include "shell/DriveStrip.h"
#include "shell/FileList.h"
#include "shell/FolderList.h"
#include "shell/HandlerGuard.h"
#include "shell/PictureButton.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

// The artwork lives in this static library; pull its resources in
// explicitly so the linker keeps them.
static void InitArtwork() {
    Q_INIT_RESOURCE(artwork);
}

namespace vireo {

namespace {

// The window was drawn with Courier New and MS Sans Serif; Liberation Mono has
// Courier New's metrics and Liberation Sans is the closest free match for the
// sans serif, so text fills the controls as designed.
const QStringList MonoFamilies{QStringLiteral("Liberation Mono"), QStringLiteral("Courier New"),
                               QStringLiteral("DejaVu Sans Mono")};
const QStringList SansFamilies{QStringLiteral("Liberation Sans"), QStringLiteral("MS Sans Serif"),
                               QStringLiteral("DejaVu Sans")};

QFont MakeFont(const QStringList& families, qreal points, bool bold) {
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont CourierNew(qreal points) {
    return MakeFont(MonoFamilies, points, true);
}
QFont SansSerif(qreal points, bool bold = false) {
    return MakeFont(SansFamilies, points, bold);
}

const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);
const QColor Red(255, 0, 0);
const QColor Green(0, 255, 0);
const QColor Blue(0, 0, 255);
const QColor Navy(0, 0, 128);
// Silver is also the classic button face, which the captions without a
// colour of their own took.
const QColor Silver(192, 192, 192);

// A label with its caption and colours. Without a back colour it lets the
// skin show through.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, const QColor& fore,
                  const QColor* back = nullptr) {
    auto* label = new QLabel(parent);
    // Several labels show what a card's side log holds: never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    label->setObjectName(QString::fromLatin1(name));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, fore);
    if (back) {
        pal.setColor(QPalette::Window, *back);
        label->setAutoFillBackground(true);
    }
    label->setPalette(pal);
    return label;
}

QPixmap Artwork(const char* name) {
    return QPixmap(QStringLiteral(":/artwork/") + QString::fromLatin1(name));
}

Form1::VideoWidget* Create_VideoArea(QWidget* parent) {
    return new Form1::VideoWidget(parent);
}

Form1::MapWidget* Create_MapView(QWidget* parent, const MapTileLayer& tiles,
                                 QWebEngineUrlSchemeHandler* tileHandler) {
    return new Form1::MapWidget(tiles, tileHandler, parent);
}

// How many times start-up lets events run while it waits for the map's
// readiness timer, at most, and for how long.
constexpr long kStartupWaitIterations = 5000000;
constexpr int kStartupWaitMs = 5000;

const char* ListStyle = R"(
QTreeWidget, QComboBox {
  background: #0f151d; color: #d8e2ec; border: 1px solid #2b3947;
  selection-background-color: #1f6fb2; selection-color: #ffffff;
}
QComboBox { padding: 0 4px; }
QTreeWidget:focus, QComboBox:focus { border: 1px solid #8fdcff; }
QComboBox::drop-down { border: none; width: 16px; }
QComboBox::down-arrow { image: url(:/artwork/arrow.png); }
QScrollBar:vertical { background: #0b1016; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: #2b3947; min-height: 16px; border-radius: 4px; margin: 1px; }
QScrollBar:horizontal { background: #0b1016; height: 10px; margin: 0; }
QScrollBar::handle:horizontal { background: #2b3947; min-width: 16px; border-radius: 4px; margin: 1px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QTreeView::branch { background: transparent; image: none; border-image: none; }
QComboBox QAbstractItemView { background: #0f151d; color: #d8e2ec; }
QHeaderView { background: #16202b; border: none; }
QHeaderView::section {
  background: #16202b; color: #9fb3c8; border: none; border-right: 1px solid #2b3947;
  padding: 0 2px;
}
)";

const char* SliderStyle = R"(
QSlider::groove:horizontal { height: 5px; background: #0b1016; border: 1px solid #2b3947;
  border-radius: 3px; }
QSlider::sub-page:horizontal { background: #1f8fd6; border-radius: 3px; }
QSlider::handle:horizontal { width: 11px; margin: -5px 0; border-radius: 5px;
  background: #e8f3ff; border: 1px solid #1f8fd6; }
)";

} // namespace

Form1::Form1(QWidget* parent) : Form1(MapTileLayer{}, nullptr, parent) {}

Form1::Form1(const MapTileLayer& tiles, QWebEngineUrlSchemeHandler* tileHandler, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Window) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vireo"));
    setWindowIcon(QIcon(QStringLiteral(":/artwork/vireo.ico")));
    setFont(CourierNew(8.5));
    InitArtwork();
    skin_ = Artwork("skin.jpg");
    layout_ = DesignLayout();
    Create_Controls(tiles, tileHandler);
    Apply_Layout();

    // The page goes beside the program, where maker.ico is; an installed
    // program's folder is usually not writable, so the user's data folder
    // takes the page and a copy of the marker then.
    PageFile_ =
        std::make_unique<PageFile>(ExecutableFolder(), UserDataFolder(), PrivateRuntimeFolder);
    PageWriter_ = std::make_unique<MapPageWriter>(PageText_, *PageFile_, *WebBrowser1, Map);
    MapTimers_ = std::make_unique<MapTimers>(Map, static_cast<MapTimerHost&>(*this));
    connect(Timer1, &QTimer::timeout, this,
            [this] { RunHandler("Timer1", [this] { Timer1_Timer(); }); });
    connect(Timer2, &QTimer::timeout, this,
            [this] { RunHandler("Timer2", [this] { Timer2_Timer(); }); });
    connect(Timer4, &QTimer::timeout, this,
            [this] { RunHandler("Timer4", [this] { Timer4_Timer(); }); });
    Connect_RecordingBrowser();
    Connect_Playback();
    Connect_Drives();
    Connect_Strip();
    Connect_Screen();
    Connect_Clip();
}

Form1::~Form1() {
    // The drive list loses the focus when it goes; its focus handlers must not
    // run on a window that is already half taken apart.
    delete Drive1->findChild<QObject*>(QStringLiteral("Drive1FocusWatcher"),
                                       Qt::FindDirectChildrenOnly);
}

void Form1::Create_Controls(const MapTileLayer& tiles, QWebEngineUrlSchemeHandler* tileHandler) {
    picture1 = Create_VideoArea(this);
    picture1->setObjectName(QStringLiteral("picture1"));
    picture1->setToolTip(QStringLiteral("Video Screen"));

    const auto button = [this](const char* name, const char* picture, const char* tip) {
        auto* b = new PictureButton(Artwork(picture), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromLatin1(tip));
        return b;
    };
    Btn_play = button("Btn_play", "play.png", "Play");
    Btn_pause = button("Btn_pause", "pause.png", "Pause");
    Btn_stop = button("Btn_stop", "stop.png", "Stop");
    reducefrom = button("reducefrom", "mini.png", "Mini");
    endfrom = button("endfrom", "exit.png", "Exit");
    connect(reducefrom, &QAbstractButton::clicked, this,
            [this] { RunHandler("reducefrom_Click", [this] { reducefrom_Click(); }); });
    connect(endfrom, &QAbstractButton::clicked, this,
            [this] { RunHandler("endfrom_Click", [this] { endfrom_Click(); }); });

    speeding = new QLabel(this);
    speeding->setObjectName(QStringLiteral("speeding"));
    speeding->setToolTip(QStringLiteral("Speeding "));
    speeding->setFont(SansSerif(8));
    speeding->setAutoFillBackground(true);
    {
        QPalette pal = speeding->palette();
        pal.setColor(QPalette::Window, QColor(10, 14, 20));
        speeding->setPalette(pal);
    }
    speeding->installEventFilter(this);

    line1 = new QWidget(this);
    line1->setObjectName(QStringLiteral("line1"));
    line1->setFont(SansSerif(8));
    line1->setAutoFillBackground(true);
    line1->hide();

    Slider1 = new QSlider(Qt::Horizontal, this);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    Slider1->setToolTip(QStringLiteral("Process Bar"));
    Slider1->setStyleSheet(QString::fromLatin1(SliderStyle));
    Slider1->setCursor(QCursor(Artwork("hand.png"), 12, 1));

    // The chart's scale: white on the left, the hidden right-hand one in red.
    Label3 = MakeLabel(this, "Label3", QStringLiteral("0"), White);
    Label2 = MakeLabel(this, "Label2", QStringLiteral("0"), White);
    Label5 = MakeLabel(this, "Label5", QStringLiteral("0"), White);
    Label1 = MakeLabel(this, "Label1", QStringLiteral("2"), Red);
    Label4 = MakeLabel(this, "Label4", QStringLiteral("0"), Red);
    Label6 = MakeLabel(this, "Label6", QStringLiteral("-2"), Red);
    Label1->hide();
    Label4->hide();
    Label6->hide();

    // The read-out block: captions and values on silver.
    Label11 = MakeLabel(this, "Label11", QStringLiteral("Speed"), Black, &Silver);
    Label10 = MakeLabel(this, "Label10", QString(), Black, &Silver);
    Label12 = MakeLabel(this, "Label12", QStringLiteral("Orient"), Black, &Silver);
    Label15 = MakeLabel(this, "Label15", QString(), Black, &Silver);
    Label13 = MakeLabel(this, "Label13", QStringLiteral("Longitude"), Black, &Silver);
    Label16 = MakeLabel(this, "Label16", QString(), Black, &Silver);
    Label14 = MakeLabel(this, "Label14", QStringLiteral("Latitude"), Black, &Silver);
    Label17 = MakeLabel(this, "Label17", QString(), Black, &Silver);
    for (QLabel* l : {Label11, Label10, Label12, Label15, Label13, Label16, Label14, Label17}) {
        l->setFont(CourierNew(10));
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->setIndent(2);
    }

    // The G-sensor values are kept but never shown.
    Label7 = MakeLabel(this, "Label7", QString(), White, &Blue);
    Label18 = MakeLabel(this, "Label18", QString(), White, &Blue);
    Label19 = MakeLabel(this, "Label19", QString(), White, &Blue);
    for (QLabel* l : {Label7, Label18, Label19}) {
        l->setFont(CourierNew(10));
        l->setEnabled(false);
        l->hide();
    }

    Drive1 = new DriveList(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setToolTip(QStringLiteral("Driver List"));
    Drive1->setFont(SansSerif(8));
    Drive1->setStyleSheet(QString::fromLatin1(ListStyle));

    Dir1 = new FolderList(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setToolTip(QStringLiteral("Directory List"));
    Dir1->setFont(SansSerif(8));
    Dir1->setStyleSheet(QString::fromLatin1(ListStyle));

    File1 = new FileList(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setFont(SansSerif(8));
    File1->SetPattern(QStringLiteral("*.asf"));
    File1->SetPath(Dir1->Path()); // the working folder, whatever its name's bytes
    File1->hide();

    // The header row over the recording list. The element without a back
    // colour lets the skin's header strip show through, so its white text
    // stays readable.
    const QColor highlightText = QApplication::palette().color(QPalette::HighlightedText);
    const char* headerNames[5] = {"Label9(0)", "Label9(1)", "Label9(2)", "Label9(3)", "Label9(4)"};
    const QString headerCaptions[5] = {QStringLiteral("R"), QStringLiteral("Date"),
                                       QStringLiteral("Start Time"), QStringLiteral("End Time"),
                                       QStringLiteral("Total")};
    const QColor* headerBacks[5] = {&Navy, &Blue, &Blue, nullptr, &Navy};
    const QColor headerFores[5] = {White, White, highlightText, highlightText, White};
    for (std::size_t k = 0; k < Label9.size(); ++k) {
        Label9[k] =
            MakeLabel(this, headerNames[k], headerCaptions[k], headerFores[k], headerBacks[k]);
        Label9[k]->setFont(SansSerif(8, true));
        Label9[k]->setAlignment(Qt::AlignCenter);
    }

    List1 = new QTreeWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setToolTip(QStringLiteral("File List"));
    List1->setColumnCount(5);
    List1->setHeaderLabels({QStringLiteral("TYPE"), QStringLiteral("DATE"),
                            QStringLiteral("START TIME"), QStringLiteral("END TIME"),
                            QStringLiteral("TOTAL")});
    List1->headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 1; c < 5; ++c)
        List1->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    List1->setRootIsDecorated(false);
    List1->setUniformRowHeights(true);
    List1->setAllColumnsShowFocus(true);
    List1->setSelectionBehavior(QAbstractItemView::SelectRows);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->header()->setStretchLastSection(false);
    List1->header()->setSectionsMovable(false);
    List1->setStyleSheet(QString::fromLatin1(ListStyle));
    // The header row of labels above the list names its columns; the list's
    // own header would repeat it and take a row of the list's small height.
    List1->setHeaderHidden(true);

    WebBrowser1 = Create_MapView(this, tiles, tileHandler);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setToolTip(QStringLiteral("Google Map"));

    ListNote = MakeLabel(this, "ListNote", QString(), QColor(255, 200, 80));
    ListNote->setFont(SansSerif(8, true));
    ListNote->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ListNote->hide();
    MapNote = MakeLabel(this, "MapNote", QString(), Black, &Silver);
    MapNote->setFont(SansSerif(8, true));
    MapNote->setAlignment(Qt::AlignCenter);
    MapNote->setWordWrap(true);
    MapNote->hide();
    GpsNote = MakeLabel(this, "GpsNote", QStringLiteral("No GPS data in this recording"),
                        QColor(0x8f, 0xdc, 0xff));
    GpsNote->setFont(SansSerif(9, true));
    GpsNote->setAlignment(Qt::AlignCenter);
    GpsNote->setStyleSheet(QStringLiteral(
        "background: #0f151d; border: 1px solid #2b3947; border-radius: 3px; padding: 2px 8px;"));
    GpsNote->hide();
    // Over the recording list, while it has no row.
    EmptyListNote = new QLabel(QStringLiteral("No recordings in this folder"), List1->viewport());
    EmptyListNote->setObjectName(QStringLiteral("EmptyListNote"));
    EmptyListNote->setTextFormat(Qt::PlainText);
    EmptyListNote->setFont(SansSerif(9, true));
    EmptyListNote->setAlignment(Qt::AlignCenter);
    EmptyListNote->setWordWrap(true);
    EmptyListNote->setStyleSheet(QStringLiteral("color: #8fdcff; background: transparent;"));
    EmptyListNote->setAttribute(Qt::WA_TransparentForMouseEvents);
    EmptyListNote->hide();
    // It fills the list's area whatever size that gets when shown.
    auto* fill = new QVBoxLayout(List1->viewport());
    fill->setSizeConstraint(QLayout::SetNoConstraint);
    fill->setContentsMargins(8, 0, 8, 0);
    fill->addWidget(EmptyListNote);

    Label8 = MakeLabel(this, "Label8", QStringLiteral("V1.0a"), Green);
    Label8->setFont(SansSerif(8));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(MapTimers::kStartDelayIntervalMs);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(MapTimers::kReadinessIntervalMs);
    Timer4 = new QTimer(this);
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer4->setInterval(MapTimers::kDeferredRefreshIntervalMs);
    Timer4->start(); // enabled as designed; start-up switches it off

    // The drive list's height is the toolkit's: we give it the designed
    // height in whole pixels, and Set_Screen reads it back from the widget.
    Drive1->setFixedHeight(PixelsY(layout_.Drive1.Height));

    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        KeepPresses(child);
}

void Form1::KeepPresses(QWidget* control) {
    control->setAttribute(Qt::WA_NoMousePropagation);
}

float Form1::TwipsPerPixelX() const {
    const QScreen* s = screen();
    const qreal dpi = s ? s->logicalDotsPerInchX() : 96.0;
    return 1440.0f / static_cast<float>(dpi > 0 ? dpi : 96.0);
}

float Form1::TwipsPerPixelY() const {
    const QScreen* s = screen();
    const qreal dpi = s ? s->logicalDotsPerInchY() : 96.0;
    return 1440.0f / static_cast<float>(dpi > 0 ? dpi : 96.0);
}

int Form1::PixelsX(float twips) const {
    return static_cast<int>(RoundHalfEven(static_cast<double>(twips / TwipsPerPixelX())));
}

int Form1::PixelsY(float twips) const {
    return static_cast<int>(RoundHalfEven(static_cast<double>(twips / TwipsPerPixelY())));
}

QRect Form1::ToPixels(const TwipsRect& r) const {
    return QRect(PixelsX(r.Left), PixelsY(r.Top), PixelsX(r.Width), PixelsY(r.Height));
}

void Form1::Form_Load() {
    Set_GData();
    picture1->SetSetting(2, 0);
    List1->update();

    // The map is ready once the readiness timer has ticked; wait for its
    // first tick (about a second), bounded both in rounds and in time.
    Timer2->start();
    Timer4->stop();
    QElapsedTimer waited;
    waited.start();
    for (long i = 0;
         !Map.MapReady && i < kStartupWaitIterations && waited.elapsed() < kStartupWaitMs; ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    List1->clear();
    Label8->setText(QStringLiteral("2.10a"));
    Set_Screen();
    picture1->SetFileName("");
    // The recordings of the start folder, listed before the window shows.
    File1->Refresh();
    if (File1->ListCount() > 0)
        Build_RecordingList(ListPassMode::StartUp);
    // The pass opened the files to read their lengths: none of them is
    // loaded until the user picks one.
    Show_NothingLoaded();
    Show_EmptyListNote();

    ProbeHost = VIREO_MAP_HOST;
    ProbeData = "1234567890";
    Map.MapReachable = PingAddress(ProbeHost, ProbeData);
    Map.MapReady = Map.MapReachable;

    Track->CurSec = 0;
    Track->SpeedUnit = " Km/H";
    Move_ChartCursorHome();
    Track->RecIndex = 0;
    Map.MapIdle = true;
    Map.MapDeferredRefresh = false;
    Timer2->start();
    Timer4->stop();
    PlayState = 0;

    // The first page, centred on 0, 0, follows about two seconds later.
    Map.StartMapDelay = MapTimers::kStartMapDelay;
    Timer1->start();
}

void Form1::Set_Slider1SelLength(int length) {
    // The bar's groove already marks the part before the handle; the length
    // is kept for whoever reads it.
    Slider1->setProperty("SelLength", length);
}

float Form1::Slider1_WidthTwips() const {
    return static_cast<float>(Slider1->width()) * TwipsPerPixelX();
}

void Form1::Move_ChartCursorHome() {
    Chart->MoveCursorHome();
}

bool Form1::Set_GData() {
    return PageText_.FillTemplate();
}

bool Form1::Print_googleMap(std::span<const GeoPoint> route, const GeoPoint& marker) {
    const bool written = PageWriter_->Write(route, marker);
    Show_MapNote(!written);
    // The start-up page (centred on 0, 0) is no recording's: with none
    // loaded the map shows neither route nor marker.
    if (!RecordingLoaded && !ListUse.Loading())
        WebBrowser1->ClearRoute();
    return written;
}

void Form1::Show_MapNote(bool show) {
    // Without a page the map area would stay blank without a word.
    if (show == MapNote->isVisible())
        return;
    if (show) {
        MapNote->setText(QStringLiteral("No map: no folder would take the map page."));
        const QRect map = WebBrowser1->geometry();
        MapNote->setGeometry(map.x() + 8, map.y() + map.height() / 2 - 20, map.width() - 16, 40);
        MapNote->raise();
    }
    MapNote->setVisible(show);
}

void Form1::Show_GpsNote(bool show) {
    if (show) {
        const QRect map = WebBrowser1->geometry();
        GpsNote->adjustSize();
        const int width = std::min(GpsNote->width(), map.width() - 16);
        GpsNote->setGeometry(map.x() + (map.width() - width) / 2,
                             map.y() + (map.height() - GpsNote->height()) / 2, width,
                             GpsNote->height());
        GpsNote->raise();
    }
    GpsNote->setVisible(show);
}

void Form1::Show_NothingLoaded() {
    RecordingLoaded = false;
    Mark_LoadedRow(-1);
    if (PlayState != 0)
        picture1->Stop();
    picture1->SetFileName("");
    PlayState = 0;
    PlayEnded = false;
    Timer4->stop();
    // The clock and the bar at the start, of no recording.
    Track->ResetForLoad();
    Track->RecSeconds = 0;
    Track->SliderSeconds = 0;
    Track->RecTotalText.clear();
    Track->LastReadoutSec = 0;
    Slider1->setValue(0);
    Slider1->setMaximum(0);
    Set_Slider1SelLength(0);
    for (QLabel* label : {Label10, Label15, Label16, Label17, Label7, Label18, Label19})
        label->clear();
    Clear_Chart();
    for (QLabel* scale : {Label3, Label2, Label5})
        scale->setText(QStringLiteral("0")); // the scale of no drive, as at start
    Move_ChartCursorHome();
    Show_RecordingMarks();
    Clear_DriveStrip();
    // No route and no marker of a recording that is not loaded.
    WebBrowser1->ClearRoute();
    Show_GpsNote(false);
}

void Form1::Mark_LoadedRow(int row) {
    if (QTreeWidgetItem* before = LoadedRow >= 0 ? List1->topLevelItem(LoadedRow) : nullptr) {
        for (int c = 0; c < List1->columnCount(); ++c) {
            before->setData(c, Qt::BackgroundRole, QVariant());
            before->setData(c, Qt::ForegroundRole, QVariant());
            before->setData(c, Qt::FontRole, QVariant());
        }
    }
    LoadedRow = -1;
    QTreeWidgetItem* item = row >= 0 ? List1->topLevelItem(row) : nullptr;
    if (item == nullptr)
        return;
    // The deck's blue on a darker band, in bold: still there, and still
    // bold, when the highlight is on the row.
    QFont bold = List1->font();
    bold.setBold(true);
    for (int c = 0; c < List1->columnCount(); ++c) {
        item->setBackground(c, QColor(0x17, 0x3a, 0x58));
        item->setForeground(c, QColor(0x8f, 0xdc, 0xff));
        item->setFont(c, bold);
    }
    LoadedRow = row;
}

void Form1::Show_EmptyListNote() {
    EmptyListNote->setVisible(List1->topLevelItemCount() == 0);
}

void Form1::Show_ListNote(int unlisted) {
    if (unlisted <= 0) {
        ListNote->hide();
        return;
    }
    ListNote->setText(QStringLiteral("%1 more recordings not listed (the list holds %2)")
                          .arg(unlisted)
                          .arg(ListEntryCount));
    // In the title strip, left of the window's buttons.
    const QRect buttons = reducefrom->geometry().united(endfrom->geometry());
    ListNote->setGeometry(buttons.x() - 8 - 360, buttons.y(), 360, buttons.height());
    ListNote->raise();
    ListNote->show();
}

bool Form1::PingAddress(const std::string& strAddressToResolve, const std::string& strDataToSend) {
    return vireo::ProbeAnswers(strAddressToResolve, strDataToSend, ProbeMessageBoxes(this));
}

void Form1::Timer1_Timer() {
    MapTimers_->StartDelayTick();
}

void Form1::Timer2_Timer() {
    MapTimers_->ReadinessTick();
}

void Form1::Timer4_Timer() {
    MapTimers_->DeferredRefreshTick();
}

void Form1::SetStartDelayEnabled(bool enabled) {
    if (enabled)
        Timer1->start();
    else
        Timer1->stop();
}

bool Form1::Busy() {
    return WebBrowser1->Busy();
}

void Form1::Refresh2() {
    WebBrowser1->RefreshPage();
}

std::int16_t Form1::Set_Screen() {
    // Sizes the toolkit fixes itself are read from the widgets.
    layout_.Drive1.Height = static_cast<float>(Drive1->height()) * TwipsPerPixelY();
    layout_ = ComputeScreenLayout(TwipsPerPixelX(), TwipsPerPixelY(), layout_);
    Apply_Layout();
    update();
    return 0;
}

void Form1::Apply_Layout() {
    const ScreenLayout& s = layout_;
    // The drive strip's row under the position bar (Form1Strip.cpp).
    setFixedSize(PixelsX(s.WindowWidth), PixelsY(s.WindowHeight) + kDriveStripRow);
    const std::pair<QWidget*, const TwipsRect*> placed[] = {
        {picture1, &s.picture1},     {Btn_play, &s.Btn_play}, {Btn_pause, &s.Btn_pause},
        {Btn_stop, &s.Btn_stop},     {Slider1, &s.Slider1},   {speeding, &s.speeding},
        {line1, &s.line1},           {Label1, &s.Label1},     {Label2, &s.Label2},
        {Label3, &s.Label3},         {Label4, &s.Label4},     {Label5, &s.Label5},
        {Label6, &s.Label6},         {Label7, &s.Label7},     {Label8, &s.Label8},
        {Label10, &s.Label10},       {Label11, &s.Label11},   {Label12, &s.Label12},
        {Label13, &s.Label13},       {Label14, &s.Label14},   {Label15, &s.Label15},
        {Label16, &s.Label16},       {Label17, &s.Label17},   {Label18, &s.Label18},
        {Label19, &s.Label19},       {Drive1, &s.Drive1},     {Dir1, &s.Dir1},
        {File1, &s.File1},           {List1, &s.List1},       {WebBrowser1, &s.WebBrowser1},
        {reducefrom, &s.reducefrom}, {endfrom, &s.endfrom},
    };
    for (const auto& [widget, rect] : placed)
        widget->setGeometry(ToPixels(*rect));
    for (std::size_t k = 0; k < Label9.size(); ++k)
        Label9[k]->setGeometry(ToPixels(s.Label9[k]));
    for (std::size_t k = 0; k < s.List1ColumnWidths.size(); ++k)
        List1->setColumnWidth(static_cast<int>(k), PixelsX(s.List1ColumnWidths[k]));
    if (Strip != nullptr) {
        const QRect bar = ToPixels(s.Slider1);
        Strip->setGeometry(bar.x(), bar.y() + bar.height() + 2, bar.width(), kDriveStripHeight);
    }
}

void Form1::paintEvent(QPaintEvent* event) {
    // The skin, pixel for pixel from the top-left corner.
    QPainter p(this);
    const QRect area = event->rect();
    if (!skin_.isNull())
        p.drawPixmap(area, skin_, area);
    else
        p.fillRect(area, QColor(12, 16, 22));
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (centred_)
        return;
    centred_ = true;
    // Controls swapped in after construction must keep their presses too.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        KeepPresses(child);
    if (const QScreen* s = screen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void Form1::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    Form_MouseDown(event->button(), event->modifiers(),
                   static_cast<float>(at.x()) * TwipsPerPixelX(),
                   static_cast<float>(at.y()) * TwipsPerPixelY());
}

void Form1::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    Form_MouseMove(event->buttons(), event->modifiers(),
                   static_cast<float>(at.x()) * TwipsPerPixelX(),
                   static_cast<float>(at.y()) * TwipsPerPixelY());
}

void Form1::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    Form_MouseUp(event->button(), event->modifiers(), static_cast<float>(at.x()) * TwipsPerPixelX(),
                 static_cast<float>(at.y()) * TwipsPerPixelY());
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == speeding && event->type() == QEvent::MouseButtonPress) {
        speeding_MouseDown();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::Form_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, float x, float y) {
    Drag.Press(x, y);
}

void Form1::Form_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, float x, float y) {
    if (!Drag.Active())
        return;
    // Two separate moves, vertical first, each from the position read just
    // before it, as the window has always moved.
    const float top = Drag.NewTop(static_cast<float>(pos().y()) * TwipsPerPixelY(), y);
    move(pos().x(), PixelsY(top));
    const float left = Drag.NewLeft(static_cast<float>(pos().x()) * TwipsPerPixelX(), x);
    move(PixelsX(left), pos().y());
}

void Form1::Form_MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, float, float) {
    Drag.Release();
}

void Form1::reducefrom_Click() {
    setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
}

void Form1::endfrom_Click() {
    // Nothing is asked or saved: the window goes, then the program ends. A
    // load or a list pass that let this click run stops at its next yield
    // instead of reading and opening files for a window that is gone.
    exiting_ = true;
    hide();
    QCoreApplication::exit(0);
}

void Form1::Let_EventsRun() {
    if (!exiting_)
        QCoreApplication::processEvents();
    if (exiting_)
        throw ExitRequested{};
}

void Form1::speeding_MouseDown() {
    // A press on the chart does nothing, and in particular never drags.
}

} // namespace vireo
