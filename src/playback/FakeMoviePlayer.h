#pragma once
// A movie player for tests of the code that drives one: it plays nothing,
// logs every call in order, knows the lengths the test gives it, and raises
// its events only when the test says so.

#include "playback/MoviePlayer.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vireo {

class FakeMoviePlayer : public MoviePlayer {
public:
    // Path -> length in seconds; any other path fails to open (length 0).
    std::map<std::string, double> lengths;
    // "FileName <path>", "Play", "Pause", "Stop", "Seek <s>", "Setting <id>=<v>",
    // "Visible <0|1>", in call order.
    std::vector<std::string> calls;
    double position = 0;
    bool playing = false;

    void SetFileName(const std::string& path) override {
        calls.push_back("FileName " + path);
        fileName_ = path;
        const auto it = lengths.find(path);
        duration_ = it == lengths.end() ? 0.0 : it->second;
        position = 0;
        playing = false;
    }
    std::string FileName() const override { return fileName_; }
    double Duration() const override { return duration_; }
    void Play() override {
        calls.push_back("Play");
        playing = duration_ > 0;
    }
    void Pause() override {
        calls.push_back("Pause");
        playing = false;
    }
    void Stop() override {
        calls.push_back("Stop");
        playing = false;
        position = 0;
    }
    void Seek(double seconds) override {
        std::ostringstream text;
        text << "Seek " << seconds;
        calls.push_back(text.str());
        position = seconds;
    }
    void SetVideoVisible(bool visible) override {
        calls.push_back(visible ? "Visible 1" : "Visible 0");
        visible_ = visible;
    }
    bool VideoVisible() const override { return visible_; }
    void SetSetting(int id, int value) override {
        calls.push_back("Setting " + std::to_string(id) + "=" + std::to_string(value));
        MoviePlayer::SetSetting(id, value);
    }

    // The test plays the engine's part.
    void SendPositionChanged(double newPosition, const std::string& text = {}) {
        position = newPosition;
        RaisePositionChanged(newPosition, text);
    }
    void SendPlaybackEnded() { RaisePlaybackEnded(); }

private:
    std::string fileName_;
    double duration_ = 0;
    bool visible_ = true;
};

} // namespace vireo
