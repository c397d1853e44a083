// Which key presses the window takes for the playback, and which stay with
// the control that has the focus.
#include "playback/PlaybackKeys.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

TEST(PlaybackKeys, TakenEverywhereExceptWhereTheFocusedControlNeedsTheKey) {
    using K = KeyName;
    using F = KeyFocus;
    using P = PlaybackKey;
    struct Case {
        K key;
        F focus;
        bool command;
        P expected;
    };
    const Case cases[] = {
        {K::Space, F::Other, false, P::PlayOrPause},
        {K::Left, F::Other, false, P::Back},
        {K::Right, F::Other, false, P::Forward},
        {K::Home, F::Other, false, P::ToStart},
        {K::Other, F::Other, false, P::None},
        // The recording list moves its selection with Home (and the arrows
        // up and down, which are no playback keys).
        {K::Home, F::RecordingList, false, P::None},
        {K::Space, F::RecordingList, false, P::PlayOrPause},
        {K::Right, F::RecordingList, false, P::Forward},
        // The folder list walks with its arrows and Home.
        {K::Left, F::FolderList, false, P::None},
        {K::Right, F::FolderList, false, P::None},
        {K::Home, F::FolderList, false, P::None},
        {K::Space, F::FolderList, false, P::PlayOrPause},
        // A text field or an open drop-down takes every key.
        {K::Space, F::TextField, false, P::None},
        {K::Left, F::TextField, false, P::None},
        {K::Space, F::Popup, false, P::None},
        {K::Home, F::Popup, false, P::None},
        // Ctrl, Alt or Meta: the control's own shortcut.
        {K::Space, F::Other, true, P::None},
        {K::Left, F::Other, true, P::None},
        {K::M, F::Other, true, P::None},
        // Volume, mute and full screen, also where a list would take a
        // letter or digit for its type-ahead.
        {K::Nine, F::Other, false, P::VolumeDown},
        {K::Zero, F::RecordingList, false, P::VolumeUp},
        {K::M, F::RecordingList, false, P::Mute},
        {K::F, F::FolderList, false, P::FullScreen},
        {K::Escape, F::Other, false, P::LeaveFullScreen},
        {K::M, F::TextField, false, P::None},
        {K::F, F::Popup, false, P::None},
        {K::Escape, F::Popup, false, P::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.key) << " in "
                                          << static_cast<int>(c.focus) << " " << c.command);
        EXPECT_EQ(PlaybackKeyFor(c.key, c.focus, c.command), c.expected);
    }
}

} // namespace
} // namespace vireo
