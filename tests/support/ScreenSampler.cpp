// The sampler's loop, apart from the tests: the X headers define macros
// (Unsorted, None, Bool) that break the toolkit's headers.
#include "support/ScreenSampler.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vireo::test {

// Samples the pixel at (x_, y_) about every 2 ms until Stop sets stop_. A Change is kept only when
// the colour differs from the previous sample. The first image it reads always counts, because
// last starts at ~0ul and no value masked to 24 bits can equal it.
void ScreenSampler::Run() {
    Display* display = XOpenDisplay(nullptr);
    // When no X display opens, Opened() reports false and Changes() stays empty.
    opened_ = display != nullptr;
    if (display == nullptr)
        return;
    const Window root = DefaultRootWindow(display);
    const auto start = std::chrono::steady_clock::now();
    unsigned long last = ~0ul;
    while (!stop_) {
        XImage* image = XGetImage(display, root, x_, y_, 1, 1, AllPlanes, ZPixmap);
        if (image != nullptr) {
            const unsigned long rgb = XGetPixel(image, 0, 0) & 0xffffff;
            XDestroyImage(image);
            ++samples_;
            if (rgb != last) {
                last = rgb;
                const double ms = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count();
                // Pairs with Changes(), which copies changes_ from the test's thread while this
                // thread appends.
                std::lock_guard<std::mutex> lock(mutex_);
                changes_.push_back({ms, rgb});
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XCloseDisplay(display);
}

} // namespace vireo::test
