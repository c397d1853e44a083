#pragma once
// The window's one key map. Space plays or pauses, Left and Right seek five
// seconds back and forward, Home goes back to the start; 9 and 0 lower and
// raise the volume, M mutes, F shows the video on the whole screen and Esc
// leaves that again. They work whichever control has the focus, except where
// that control needs the key itself: a text field takes every key, an open
// drop-down list too, the folder list its arrows and Home, the recording list
// Home (it moves its selection there). Letters and digits never reach a
// list's type-ahead: they belong to the playback.

namespace vireo {

enum class KeyName {
    Space,
    Left,
    Right,
    Home,
    Nine,
    Zero,
    M,
    F,
    Escape,
    Other,
};

// The kind of control that has the keyboard focus.
enum class KeyFocus { Other, TextField, Popup, FolderList, RecordingList };

enum class PlaybackKey {
    None,
    PlayOrPause,
    Back,
    Forward,
    ToStart,
    VolumeDown,
    VolumeUp,
    Mute,
    FullScreen,
    LeaveFullScreen,
};

// Seconds one Left or Right press moves.
inline constexpr int kKeySeekSeconds = 5;
// Volume points one 9 or 0 press moves (of 0 to 100).
inline constexpr int kKeyVolumeStep = 5;

// What a key press without Ctrl, Alt or Meta does to the playback; None
// leaves the key to the control with the focus. Keys with those modifiers
// always stay with the control.
PlaybackKey PlaybackKeyFor(KeyName key, KeyFocus focus, bool commandModifier);

} // namespace vireo
