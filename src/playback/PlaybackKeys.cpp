/*
 * Maps one key press, the kind of focused control and the modifiers to a playback action, where
 * None leaves the key to the focused control.
 */
#include "playback/PlaybackKeys.h"

namespace vireo {

PlaybackKey PlaybackKeyFor(KeyName key, KeyFocus focus, bool commandModifier, bool shift) {
    // These cases win over every key below: a command modifier, a text field or an open drop-down
    // list keeps every key.
    if (commandModifier || focus == KeyFocus::TextField || focus == KeyFocus::Popup)
        return PlaybackKey::None;
    // Both lists keep Home; only the folder list also keeps Left and Right.
    const bool inList = focus == KeyFocus::FolderList || focus == KeyFocus::RecordingList;
    switch (key) {
    case KeyName::Space:
        return PlaybackKey::PlayOrPause;
    case KeyName::Left:
        // The recording list passes Left and Right on as seeks.
        return focus == KeyFocus::FolderList ? PlaybackKey::None : PlaybackKey::Back;
    case KeyName::Right:
        return focus == KeyFocus::FolderList ? PlaybackKey::None : PlaybackKey::Forward;
    case KeyName::Home:
        return inList ? PlaybackKey::None : PlaybackKey::ToStart;
    case KeyName::Backspace:
        return PlaybackKey::NormalSpeed;
    case KeyName::Escape:
        return PlaybackKey::LeaveFullScreen;
    case KeyName::Period:
        return PlaybackKey::FrameForward;
    case KeyName::Comma:
        return PlaybackKey::FrameBack;
    case KeyName::BracketLeft:
        return PlaybackKey::Slower;
    case KeyName::BracketRight:
        return PlaybackKey::Faster;
    case KeyName::Digit9:
        return PlaybackKey::VolumeDown;
    case KeyName::Digit0:
        return PlaybackKey::VolumeUp;
    case KeyName::C:
        return PlaybackKey::ToggleContinue;
    case KeyName::E:
        return shift ? PlaybackKey::PreviousEvent : PlaybackKey::NextEvent;
    case KeyName::F:
        return PlaybackKey::FullScreen;
    case KeyName::I:
        return shift ? PlaybackKey::ClearRange : PlaybackKey::RangeIn;
    case KeyName::O:
        return PlaybackKey::RangeOut;
    case KeyName::X:
        return shift ? PlaybackKey::ExportShare : PlaybackKey::ExportClip;
    case KeyName::M:
        return PlaybackKey::Mute;
    case KeyName::N:
        return PlaybackKey::NextRecording;
    case KeyName::P:
        return PlaybackKey::PreviousRecording;
    case KeyName::S:
        return PlaybackKey::SaveFrame;
    // Other, and any value without its own case, falls through to None.
    case KeyName::Other:
        break;
    }
    return PlaybackKey::None;
}

} // namespace vireo
