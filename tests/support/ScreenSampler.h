#pragma once
// Samples one pixel of the X screen on a thread and X connection of its
// own, some 500 times a second, as a camera on the screen would: what the
// window's thread does meanwhile cannot hold it up. Keeps each change of
// colour with its time.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace vireo::test {

class ScreenSampler {
public:
    struct Change {
        double ms;         // since the sampler started
        unsigned long rgb; // 0xRRGGBB
    };

    ScreenSampler(int x, int y) : x_(x), y_(y) {
        thread_ = std::thread([this] { Run(); });
    }
    ~ScreenSampler() { Stop(); }
    ScreenSampler(const ScreenSampler&) = delete;
    ScreenSampler& operator=(const ScreenSampler&) = delete;

    void Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    bool Opened() const { return opened_; }
    std::vector<Change> Changes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return changes_;
    }
    long long Samples() const { return samples_; }

private:
    void Run(); // ScreenSampler.cpp: the X headers stay out of the tests

    const int x_, y_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    std::atomic<long long> samples_{0};
    mutable std::mutex mutex_;
    std::vector<Change> changes_;
};

} // namespace vireo::test
