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
        // Letters and signs are the player's even in the lists, where they
        // would otherwise start a type-ahead search; a text field keeps them.
        {K::S, F::RecordingList, false, P::SaveFrame},
        {K::N, F::FolderList, false, P::NextRecording},
        {K::E, F::RecordingList, false, P::NextEvent},
        {K::M, F::Other, false, P::Mute},
        {K::BracketRight, F::RecordingList, false, P::Faster},
        {K::BracketLeft, F::Other, false, P::Slower},
        {K::Backspace, F::FolderList, false, P::NormalSpeed},
        {K::Period, F::Other, false, P::FrameForward},
        {K::Comma, F::RecordingList, false, P::FrameBack},
        {K::Digit9, F::Other, false, P::VolumeDown},
        {K::Digit0, F::Other, false, P::VolumeUp},
        {K::C, F::Other, false, P::ToggleContinue},
        {K::P, F::Other, false, P::PreviousRecording},
        {K::F, F::Other, false, P::FullScreen},
        {K::Escape, F::Other, false, P::LeaveFullScreen},
        {K::I, F::RecordingList, false, P::RangeIn},
        {K::O, F::FolderList, false, P::RangeOut},
        {K::X, F::RecordingList, false, P::ExportClip},
        {K::S, F::TextField, false, P::None},
        {K::X, F::TextField, false, P::None},
        {K::Backspace, F::TextField, false, P::None},
        {K::Period, F::Popup, false, P::None},
        {K::S, F::Other, true, P::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.key) << " in "
                                          << static_cast<int>(c.focus) << " " << c.command);
        EXPECT_EQ(PlaybackKeyFor(c.key, c.focus, c.command), c.expected);
    }
}

TEST(PlaybackKeys, ShiftTellsThePreviousEventFromTheNext) {
    EXPECT_EQ(PlaybackKeyFor(KeyName::E, KeyFocus::Other, false, true), PlaybackKey::PreviousEvent);
    EXPECT_EQ(PlaybackKeyFor(KeyName::E, KeyFocus::Other, false, false), PlaybackKey::NextEvent);
    EXPECT_EQ(PlaybackKeyFor(KeyName::E, KeyFocus::TextField, false, true), PlaybackKey::None);
}

TEST(PlaybackKeys, ShiftClearsTheRangeAndExportsTheCopyToShare) {
    EXPECT_EQ(PlaybackKeyFor(KeyName::I, KeyFocus::Other, false, true), PlaybackKey::ClearRange);
    EXPECT_EQ(PlaybackKeyFor(KeyName::X, KeyFocus::RecordingList, false, true),
              PlaybackKey::ExportShare);
    EXPECT_EQ(PlaybackKeyFor(KeyName::O, KeyFocus::Other, false, true), PlaybackKey::RangeOut);
    EXPECT_EQ(PlaybackKeyFor(KeyName::X, KeyFocus::Other, true, true), PlaybackKey::None);
}

} // namespace
} // namespace vireo
