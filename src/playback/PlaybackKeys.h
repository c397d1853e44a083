#pragma once
// The window's one key map. Space plays or pauses, Left and Right seek five
// seconds back and forward, Home goes back to the start; C switches playing
// on into the next recording, N and P load the next and previous recording;
// E and Shift+E jump to the next and previous G-sensor event; S saves the
// frame on screen; [ and ] halve and double the speed, Backspace goes back
// to normal speed; . and , step one frame on and back; 9 and 0 lower and
// raise the volume, M mutes; F shows the video on the whole screen, Esc
// goes back (or cancels a clip being exported); I and O set the start and
// end of the clip's range at the position, Shift+I clears it, X exports
// the clip and Shift+X its copy to share. They work whichever control has the focus, except where
// that control needs the key itself: a text field takes every key, an open drop-down list too, the
// folder list its arrows and Home, the recording list Home (it moves its selection there). Letters
// and signs never reach a list's type-ahead search: in the window they are the player's.

namespace vireo {

enum class KeyName {
    Space,
    Left,
    Right,
    Home,
    Backspace,
    Escape,
    Period,
    Comma,
    BracketLeft,
    BracketRight,
    Digit9,
    Digit0,
    C,
    E,
    F,
    I,
    M,
    N,
    O,
    P,
    S,
    X,
    Other
};

// The kind of control that has the keyboard focus.
enum class KeyFocus { Other, TextField, Popup, FolderList, RecordingList };

enum class PlaybackKey {
    None,
    PlayOrPause,
    Back,
    Forward,
    ToStart,
    ToggleContinue,
    NextRecording,
    PreviousRecording,
    NextEvent,
    PreviousEvent,
    SaveFrame,
    Slower,
    Faster,
    NormalSpeed,
    FrameForward,
    FrameBack,
    VolumeDown,
    VolumeUp,
    Mute,
    FullScreen,
    LeaveFullScreen,
    RangeIn,
    RangeOut,
    ClearRange,
    ExportClip,
    ExportShare
};

// Seconds one Left or Right press moves.
inline constexpr int kKeySeekSeconds = 5;
// Volume points (of 100) one press of 9 or 0 moves.
inline constexpr int kKeyVolumeStep = 5;

// What a key press without Ctrl, Alt or Meta does to the playback; None
// leaves the key to the control with the focus. Keys with those modifiers
// always stay with the control. Shift only tells E, I and X from Shift+E,
// Shift+I and Shift+X.
PlaybackKey PlaybackKeyFor(KeyName key, KeyFocus focus, bool commandModifier, bool shift = false);

} // namespace vireo
