/* Samples points of the X screen as often as asked, from outside the
 * program that draws them, for the measuring scripts:
 *   screen-sampler HZ SECONDS X,Y [X,Y ...]
 * prints "MILLISECONDS POINT RRGGBB" (a monotonic clock; POINT counts the
 * points from 0) whenever a point's colour changes, and at the end
 * "samples N interval_ms F" (the median time between two rounds). Ends
 * after SECONDS or on SIGTERM. Built by the script that uses it:
 *   cc -O2 -o screen-sampler screen-sampler.c -lX11 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static volatile sig_atomic_t stop;

static void on_term(int sig) {
    (void)sig;
    stop = 1;
}

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int compare(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: screen-sampler HZ SECONDS X,Y [X,Y ...]\n");
        return 2;
    }
    const double period = 1000.0 / atof(argv[1]), length = atof(argv[2]) * 1000.0;
    const int points = argc - 3;
    int* xs = calloc((size_t)points, sizeof *xs);
    int* ys = calloc((size_t)points, sizeof *ys);
    unsigned long* last = calloc((size_t)points, sizeof *last);
    for (int i = 0; i < points; ++i) {
        if (sscanf(argv[3 + i], "%d,%d", &xs[i], &ys[i]) != 2) {
            fprintf(stderr, "screen-sampler: not X,Y: %s\n", argv[3 + i]);
            return 2;
        }
        last[i] = (unsigned long)-1;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "screen-sampler: no display\n");
        return 1;
    }
    signal(SIGTERM, on_term);
    signal(SIGINT, on_term);
    const Window root = DefaultRootWindow(display);
    const size_t most = (size_t)(length / period) + 16;
    double* gaps = malloc(most * sizeof *gaps);
    size_t count = 0;
    const double start = now_ms();
    double previous = 0, next = start;
    while (!stop) {
        const double t = now_ms();
        if (t - start > length || count + 1 >= most)
            break;
        if (t < next) {
            struct timespec nap = {0, (long)((next - t) * 1e6)};
            nanosleep(&nap, NULL);
            continue;
        }
        next += period;
        if (next < t)
            next = t + period; /* fell behind: no burst to catch up */
        for (int i = 0; i < points; ++i) {
            XImage* image = XGetImage(display, root, xs[i], ys[i], 1, 1, AllPlanes, ZPixmap);
            if (image == NULL)
                continue;
            const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
            XDestroyImage(image);
            if (pixel != last[i]) {
                printf("%.1f %d %06lx\n", now_ms(), i, pixel);
                last[i] = pixel;
            }
        }
        fflush(stdout);
        const double at = now_ms();
        if (previous > 0)
            gaps[count++] = at - previous;
        previous = at;
    }
    qsort(gaps, count, sizeof *gaps, compare);
    printf("samples %zu interval_ms %.2f\n", count + 1, count ? gaps[count / 2] : 0.0);
    XCloseDisplay(display);
    return 0;
}
