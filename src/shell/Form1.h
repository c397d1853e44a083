#pragma once
// The viewer's one window: borderless, its look supplied by the skin picture,
// every control at a fixed place. The controls are public members named as
// the rest of the program names them, so each handler reads like the window
// it works on. The layout arithmetic lives in ScreenLayout and the drag
// arithmetic in WindowDrag; this class only applies them.

#include "base/Settings.h"
#include "browser/Drives.h"
#include "browser/ListActivity.h"
#include "browser/RecordingListPass.h"
#include "browser/RecordingTable.h"
#include "map/MapBrowser.h"
#include "map/MapPageText.h"
#include "map/MapPageWriter.h"
#include "map/MapState.h"
#include "map/MapTimers.h"
#include "map/PageFile.h"
#include "playback/MpvVideoWidget.h"
#include "shell/ClipRange.h"
#include "shell/ScreenLayout.h"
#include "shell/WindowDrag.h"
#include "track/DriveLines.h"
#include "track/GSensorEvents.h"
#include "track/LogReader.h"
#include "track/SpeedAxisTexts.h"
#include "track/TrackStore.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QLabel;
class QSlider;
class QTimer;
class QTreeWidget;

namespace vireo {

class ChartPanel;
class CompassNeedle;
class DriveList;
class FileList;
class FolderList;
class PictureButton;
class StatusMark;

class Form1 : public QWidget, private MapTimerHost {
    Q_OBJECT
public:
    // The video area is the libmpv player (it needs a real display, not the
    // offscreen platform); the map is the web view with the offline map.
    using VideoWidget = MpvVideoWidget;
    using MapWidget = MapBrowser;

    // The map draws its plain ground.
    explicit Form1(QWidget* parent = nullptr);
    // The map draws `tiles` under the route, asking `tileHandler` (which must
    // outlive the window) for them.
    Form1(const MapTileLayer& tiles, QWebEngineUrlSchemeHandler* tileHandler,
          QWidget* parent = nullptr);
    ~Form1() override;

    // The window's start-up, run once before the window is first shown.
    void Form_Load();

    // The map page: the fixed template (filled once at start-up) and the
    // writer that puts a page with this route and marker on disk and points
    // the map view at it. False when no folder would take the page.
    bool Set_GData();
    bool Print_googleMap(std::span<const GeoPoint> route, const GeoPoint& marker) override;
    // Full path of the page last written ("" before the first one).
    const std::string& PagePath() const { return PageWriter_->PagePath(); }

    // One ICMP echo to the map service's address; true when it came back.
    // The host name is not used: the address is fixed when the program is
    // built. Socket failures are shown in message boxes.
    bool PingAddress(const std::string& strAddressToResolve, const std::string& strDataToSend);

    // The map's timers: the start-up delay before the first page, the
    // readiness tick, and the deferred refresh.
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer4_Timer();

    // The chart (each operation passes on to Chart) and the read-out
    // (Form1Playback.cpp). The trace has a load form (pen 2) and a playback
    // form (pen 1).
    enum class TraceForm { Load, Playback };
    void Draw_ChartGrid();
    void Draw_SpeedTrace(TraceForm form);
    void Set_SpeedAxis();
    // The position bar's selection length (kept equal to its value by the
    // read-out) and its width in twips as the toolkit has it.
    void Set_Slider1SelLength(int length);
    float Slider1_WidthTwips() const;
    // The chart's cursor line1 back to the chart's left edge.
    void Move_ChartCursorHome();
    // The three axis texts beside the chart; a value wider than its label
    // grows the label to the left.
    void Show_SpeedAxisTexts(const SpeedAxisTexts& texts);
    void Draw_StopChart();
    std::string Format_PlayTime(int seconds) const;
    void Show_GpsReadout(int slot, const std::string& separator);

    // The loaded recording's telemetry, one slot per second of video, and
    // the reader that fills it from a side log; the reader lets the
    // window's events run before each line it stores.
    std::unique_ptr<TrackStore> Track = std::make_unique<TrackStore>();
    LogReader SideLogReader{[this] { Let_EventsRun(); }};

    // Lets pending window events run, for the long handlers that yield in
    // the middle of their work. Once Exit has been pressed it throws
    // ExitRequested (shell/HandlerGuard.h), so the running handler stops.
    void Let_EventsRun();

    // Playback: 0 stopped, 1 playing, 2 paused; whether the end was reached;
    // the second whose route the map page shows.
    std::int16_t PlayState = 0;
    bool PlayEnded = false;
    std::int16_t MapTrackSec = 0;

    // The map's flags and counters (MapReady, MapReachable, ...).
    MapState Map;
    // Start-up's values for the probe.
    std::string ProbeHost;
    std::string ProbeData;

    // Recording list and loader (Form1Browser.cpp): the drive, folder and
    // file lists' handlers, the pass that lists a folder's recordings, and
    // the loader of the picked row. The recording table holds one entry per
    // row of List1; ListUse knows whether a pass or a load works on the list.
    void Drive1_Change();
    void Dir1_Change();
    void File1_PathChange();
    void Drive1_GotFocus();
    void Drive1_LostFocus();
    void Build_RecordingList(ListPassMode mode);
    void List1_Click();
    std::unique_ptr<RecordingTable> Recordings = std::make_unique<RecordingTable>();
    ListActivity ListUse;
    // The folder last shown on each drive (by its root), so that picking a
    // drive again goes back to where the user was on it.
    std::map<QString, QString> DriveFolders;
    // The window as the list pass and the loader see it.
    class BrowserHost;
    void Connect_RecordingBrowser();

    // Sizes the window and places the controls for the current screen.
    // Always 0.
    std::int16_t Set_Screen();

    // Twips per pixel of the screen the window is on (1440 / logical dpi).
    float TwipsPerPixelX() const;
    float TwipsPerPixelY() const;
    // Twips to whole pixels for this screen (halves to even).
    int PixelsX(float twips) const;
    int PixelsY(float twips) const;

    // The rectangles the controls have now, in twips.
    const ScreenLayout& Layout() const { return layout_; }

    // Chrome handlers; X and Y in twips of the client area.
    void Form_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, float x, float y);
    void Form_MouseMove(Qt::MouseButtons button, Qt::KeyboardModifiers shift, float x, float y);
    void Form_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, float x, float y);
    void reducefrom_Click();
    void endfrom_Click();
    void speeding_MouseDown();

    // A press on a control belongs to that control and must never reach the
    // window background (a label would otherwise pass it on and start a
    // drag). Call this for a control that is added or replaced later.
    static void KeepPresses(QWidget* control);

    // The controls.
    VideoWidget* picture1 = nullptr;
    PictureButton* Btn_play = nullptr;
    PictureButton* Btn_pause = nullptr;
    PictureButton* Btn_stop = nullptr;
    QSlider* Slider1 = nullptr;
    QLabel* speeding = nullptr; // the chart's picture box
    QWidget* line1 = nullptr;   // the chart's cursor
    // The chart over speeding, line1 and its axis labels Label3, Label2 and
    // Label5; made by Connect_Playback.
    ChartPanel* Chart = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    std::array<QLabel*, 5> Label9{};
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label18 = nullptr;
    QLabel* Label19 = nullptr;
    DriveList* Drive1 = nullptr;
    FolderList* Dir1 = nullptr;
    FileList* File1 = nullptr;
    QTreeWidget* List1 = nullptr;
    MapWidget* WebBrowser1 = nullptr;
    PictureButton* reducefrom = nullptr;
    PictureButton* endfrom = nullptr;
    // Short notes over the window, hidden until needed: recordings the list
    // could not hold, and a map page that no folder would take.
    QLabel* ListNote = nullptr;
    QLabel* MapNote = nullptr;
    void Show_ListNote(int unlisted);
    void Show_MapNote(bool show);
    // "No recordings in this folder" over the list while it has no row.
    QLabel* EmptyListNote = nullptr;
    void Show_EmptyListNote();
    // The map of a recording without GPS data: no route, no marker, and this
    // note over the map until a recording with data is loaded.
    QLabel* GpsNote = nullptr;
    void Show_GpsNote(bool show);

    // Whether a recording is loaded (the player's file is its video). With
    // none, Play, Pause, Stop, the seek keys and the bar do nothing, and the
    // clock, the bar, the read-out and the map are at rest.
    bool RecordingLoaded = false;
    void Show_NothingLoaded();
    // The loaded recording's row keeps a mark of its own, whatever the
    // list's highlight does; -1 for none.
    int LoadedRow = -1;
    void Mark_LoadedRow(int row);
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer4 = nullptr;

    // The drag's state (DragActive, DragStartX, DragStartY).
    WindowDrag Drag;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // MapTimerHost: what the timers ask of the window.
    void SetStartDelayEnabled(bool enabled) override;
    bool Busy() override;
    void Refresh2() override;

    void Create_Controls(const MapTileLayer& tiles, QWebEngineUrlSchemeHandler* tileHandler);
    void Apply_Layout();
    QRect ToPixels(const TwipsRect& r) const;

    ScreenLayout layout_;
    QPixmap skin_;
    MapPageText PageText_;
    std::unique_ptr<PageFile> PageFile_;
    std::unique_ptr<MapPageWriter> PageWriter_;
    std::unique_ptr<MapTimers> MapTimers_;
    bool centred_ = false;
    bool exiting_ = false;

    // Playback and read-out: the buttons, the position bar and the player's
    // events. The work is done by PlaybackControls and SynchronizedReadout
    // (src/playback); Form1Playback.cpp holds these handlers, the chart's
    // picture and the wiring.
public:
    void picture1_PositionChanged(double position, const std::string& text);
    void picture1_PlaybackEnded();
    void Btn_play_Click();
    void Btn_pause_Click();
    void Btn_stop_Click();
    // x and y in twips from the bar's top-left corner.
    void Slider1_MouseMove(Qt::MouseButtons button, Qt::KeyboardModifiers shift, float x, float y);
    void Slider1_Click();
    // The chart picture's clear operation (speeding keeps every drawing
    // until this is called; the loader calls it before its first grid).
    void Clear_Chart();
    // The second under the pointer on Slider1, from the last mouse move
    // (or the click), and its time text.
    std::int16_t HoverSec = 0;
    std::string HoverText;

    // The deck's clock ("01:23 / 02:05", following the position bar), the
    // compass needle and the telemetry panel's marks; made by
    // Connect_Playback.
    QLabel* PlayClock = nullptr;
    CompassNeedle* Compass = nullptr;
    StatusMark* GpsMark = nullptr;
    StatusMark* GSensorMark = nullptr;
    // The marks for the recording now loaded, and the clock afresh.
    void Show_RecordingMarks();
    // The playback keys (Space, Left, Right, Home) act through the
    // handlers above; Play, Pause, Stop and the keys that come while a
    // recording loads are held and run once it has loaded.
    void Run_HeldPlaybackClicks();
    void PlayOrPause_Key();
    void Seek_Key(int seconds);
    void Home_Key();
    // The moment keys: S keeps the frame on screen as a picture, [ ] and
    // Backspace set the speed (halve, double, normal: steps is -1, 1, 0),
    // . and , step one frame while paused.
    void SaveFrame_Key();
    void Speed_Key(int steps);
    void FrameStep_Key(bool forward);
    // The speed beside the clock when it is not 1x; a short note in the
    // title strip about a kept frame.
    QLabel* SpeedNote = nullptr;
    QLabel* FrameNote = nullptr;
    void Show_FrameNote(const QString& text);
    // The loaded recording's G-sensor events: marks on Slider1, E and
    // Shift+E jump to the next and previous one.
    GSensorEvents SensorEvents;
    class EventMarks* EventMarks = nullptr;
    void Event_Key(bool next);
    // A key that came while a recording loads runs once it has loaded.
    bool Hold_WhileLoading(std::function<void()> key);
    // The bar's tip about an event within a second of `second`, and the
    // hover's about an event whose mark is near x (the bar's pixels).
    QString EventTip(int second) const;
    QString EventNear(double x) const;
    QString EventLine(int event) const;
    // Drives: the list's boundaries, playing on (C, kept in the settings),
    // N and P, the rows' export menu.
    Drives DriveRows;
    bool ContinuePlaying = false;
    StatusMark* ContinueMark = nullptr;
    QLabel* ContinueLabel = nullptr;
    void Connect_Drives();
    void Show_Drives();
    void Show_DriveRoute();
    // The drive's other recordings' lines, each side log read once.
    DriveLines OtherLines;
    // A click on the map's route picked this second of this row's recording.
    void Route_Click(int row, int second);
    void Continue_Key();
    void Step_Key(int step);
    bool Load_Row(int row, bool play);
    void Play_On();
    // Playing on without a seam: the player has the drive's recordings
    // (Tell_PlayerDrive, before a row loads) and says when its play head
    // has gone on into the next one; that row then loads as a click would,
    // but the video plays on as it is (PlayingOn meanwhile).
    void Tell_PlayerDrive(int row);
    void picture1_RecordingChanged(const std::string& path);
    bool PlayingOn = false;
    void List1_RowMenu(int row, QPoint at);
    std::string Export_Rows(int first, int last, const std::string& path, int format);
    // The drive strip under the position bar (Form1Strip.cpp): the loaded
    // recording's whole drive, its recordings' events read off the
    // window's thread, a click or the strip's value seeks across it, and E
    // and Shift+E go on through the drive.
    class DriveStrip* Strip = nullptr;
    void Connect_Strip();
    void Show_DriveStrip();
    void Clear_DriveStrip();
    void Seek_Drive(double driveSecond);
    bool Event_AcrossDrive(bool next);
    // Waits for the drive's recordings to be looked at (tests, measuring).
    void Wait_DriveLook();
    // Writes the choices among `changes` that the window changed into the
    // settings file, keeping the rest of the file as it stands.
    void Save_Settings(const std::vector<SettingChange>& changes);
    // The user's choices, read when the window is made.
    Settings UserSettings = Settings::Load(Settings::DefaultPath());
    // How long the last kept frame took, grab to file (for the measuring script).
    qint64 LastFrameSaveMs = -1;

    // The sound (Form1Screen.cpp): 9 and 0 move the level by
    // kKeyVolumeStep, M mutes; a note over the video shows the level for a
    // moment, and both are kept in the settings file.
    void Volume_Key(int step);
    void Mute_Key();
    QLabel* VolumeNote = nullptr;
    // A lasting mark while the sound is off (also when the settings file
    // said so at start), the level in its hover.
    QWidget* MuteMark = nullptr;
    void Show_MuteMark();
    // Full screen: the video alone on the whole screen, with the clock and
    // the read-out in a bar that shows when the pointer moves; back to the
    // window exactly as it was. F or a double-click on the video toggles,
    // Esc leaves (false when there was nothing to leave).
    void FullScreen_Key();
    bool Leave_FullScreen();
    bool FullScreen() const { return fullScreen_; }
    QLabel* FullScreenBar = nullptr;

private:
    void Connect_Screen();
    void Show_VolumeNote();
    void Save_Choices();
    void Show_FullScreenBar();
    bool fullScreen_ = false;
    QRect normalGeometry_;
    QRect normalVideo_;
    QTimer* VolumeNoteTimer_ = nullptr;
    QTimer* FullScreenBarTimer_ = nullptr;

public:
    // The clip (Form1Clip.cpp): I and O mark the range's start and end at
    // the position in drive seconds, Shift+I clears them; the part on the
    // loaded recording shows on Slider1. X exports the clip's package,
    // Shift+X its copy to share (also "Export clip…" and "Export clip to
    // share…" in the menus of the bar and the video) into the videos folder,
    // off the window's thread, with a note of how far it is; Esc or the
    // note's Cancel stops it (Cancel_Clip: false when none runs).
    ClipMarks ClipRange;
    class RangeMarks* RangeMarks = nullptr;
    QLabel* ClipNote = nullptr;
    void Range_Key(bool in);
    void Clear_Range();
    void Show_Range();
    void Export_Clip(bool share);
    bool Cancel_Clip();
    bool ClipRunning() const;
    // Runs `work` on a thread of its own, then `done` with its answer on
    // the window's; a window that closes first waits for the work.
    void Run_Apart(std::function<std::string()> work, std::function<void(const std::string&)> done);

private:
    class ClipWork;
    struct ClipWorkDeleter {
        void operator()(ClipWork* work) const;
    };
    void Connect_Clip();
    std::unique_ptr<ClipWork, ClipWorkDeleter> Clip_;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class PlaybackWiring;
    struct PlaybackWiringDeleter {
        void operator()(PlaybackWiring* wiring) const;
    };
    // Makes the chart, the handlers' objects and the connections; called at
    // the end of the constructor.
    void Connect_Playback();
    std::unique_ptr<PlaybackWiring, PlaybackWiringDeleter> Playback_;
    class StripWiring;
    struct StripWiringDeleter {
        void operator()(StripWiring* wiring) const;
    };
    std::unique_ptr<StripWiring, StripWiringDeleter> Strip_;
};

} // namespace vireo
