#include "playback/PlaybackKeys.h"

namespace vireo {

PlaybackKey PlaybackKeyFor(KeyName key, KeyFocus focus, bool commandModifier) {
    if (commandModifier || focus == KeyFocus::TextField || focus == KeyFocus::Popup)
        return PlaybackKey::None;
    switch (key) {
    case KeyName::Space:
        return PlaybackKey::PlayOrPause;
    case KeyName::Left:
        return focus == KeyFocus::FolderList ? PlaybackKey::None : PlaybackKey::Back;
    case KeyName::Right:
        return focus == KeyFocus::FolderList ? PlaybackKey::None : PlaybackKey::Forward;
    case KeyName::Home:
        return focus == KeyFocus::FolderList || focus == KeyFocus::RecordingList
                   ? PlaybackKey::None
                   : PlaybackKey::ToStart;
    case KeyName::Nine:
        return PlaybackKey::VolumeDown;
    case KeyName::Zero:
        return PlaybackKey::VolumeUp;
    case KeyName::M:
        return PlaybackKey::Mute;
    case KeyName::F:
        return PlaybackKey::FullScreen;
    case KeyName::Escape:
        return PlaybackKey::LeaveFullScreen;
    case KeyName::Other:
        break;
    }
    return PlaybackKey::None;
}

} // namespace vireo
