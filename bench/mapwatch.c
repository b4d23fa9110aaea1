/* mapwatch: starts a program and times it from launch to the moment its first
 * top-level window is mapped, as a separate X client sees it.
 *
 *   mapwatch [--settle MS] [--timeout MS] PROGRAM [ARGS...]
 *
 * Subscribes to the root window's SubstructureNotify before the program is
 * started, takes the clock just before fork(), and waits for the first
 * MapNotify of a top-level window (a direct child of the root, not
 * override-redirect) whose _NET_WM_PID is the child's pid; with no window
 * manager, a toolkit's top-level window is a direct child of the root. It then
 * waits MS milliseconds more (default 1000), reads the child's VmRSS and VmHWM
 * from /proc, ends the child (SIGTERM, SIGKILL after 2 s) and prints one line:
 *
 *   mapped_ms=154.2 rss_kib=41472 hwm_kib=45000 cpu_ms=120.5
 *
 * cpu_ms is the processor time (user and system, all threads) the child used
 * from start to its end; an idle window uses next to none, so it is the cost
 * of starting, and it suffers far less than the wall-clock time when other
 * programs compete for the processors.
 * Exit status 0 on success; 1 when the child exited or the time-out passed
 * before any window was mapped (the line then says why), 2 on bad usage or no
 * display. Build: cc -O2 -o mapwatch mapwatch.c -lX11
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double nowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/* A window may be gone by the time its properties are asked for. */
static int ignoreXErrors(Display *display, XErrorEvent *error)
{
    (void)display;
    (void)error;
    return 0;
}

static long windowPid(Display *display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = NULL;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data && type == XA_CARDINAL && format == 32 && count == 1)
        pid = (long)*(unsigned long *)data;
    if (data)
        XFree(data);
    return pid;
}

/* VmRSS and VmHWM of a process in KiB; 0 when unreadable. */
static void readMemory(pid_t pid, long *rss, long *hwm)
{
    char path[64], line[256];
    *rss = *hwm = 0;
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE *file = fopen(path, "r");
    if (!file)
        return;
    while (fgets(line, sizeof line, file)) {
        if (strncmp(line, "VmRSS:", 6) == 0)
            *rss = strtol(line + 6, NULL, 10);
        else if (strncmp(line, "VmHWM:", 6) == 0)
            *hwm = strtol(line + 6, NULL, 10);
    }
    fclose(file);
}

/* Ends the child and returns the processor time it used in all, in ms. */
static double endChild(pid_t pid)
{
    int status;
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    kill(pid, SIGTERM);
    int i = 0;
    for (; i < 200 && wait4(pid, &status, WNOHANG, &usage) != pid; ++i)
        usleep(10000);
    if (i == 200) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
    }
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

int main(int argc, char **argv)
{
    int settleMs = 1000, timeoutMs = 30000, arg = 1;
    for (; arg < argc && strncmp(argv[arg], "--", 2) == 0; arg += 2) {
        if (arg + 1 >= argc)
            break;
        if (strcmp(argv[arg], "--settle") == 0)
            settleMs = atoi(argv[arg + 1]);
        else if (strcmp(argv[arg], "--timeout") == 0)
            timeoutMs = atoi(argv[arg + 1]);
        else
            break;
    }
    if (arg >= argc || settleMs < 0 || timeoutMs <= 0) {
        fprintf(stderr, "usage: mapwatch [--settle MS] [--timeout MS] PROGRAM [ARGS...]\n");
        return 2;
    }

    /* A display server under heavy load may turn a connection away; the clock
     * has not started yet, so asking again costs the figures nothing. */
    Display *display = NULL;
    for (int attempt = 0; attempt < 10 && !(display = XOpenDisplay(NULL)); ++attempt)
        usleep(200000);
    if (!display) {
        fprintf(stderr, "mapwatch: cannot open display '%s'\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return 2;
    }
    XSetErrorHandler(ignoreXErrors);
    const Window root = DefaultRootWindow(display);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False); /* the subscription is in force before the program starts */

    const double start = nowMs();
    const pid_t child = fork();
    if (child < 0) {
        perror("mapwatch: fork");
        return 2;
    }
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[arg], argv + arg);
        fprintf(stderr, "mapwatch: cannot start %s: %s\n", argv[arg], strerror(errno));
        _exit(127);
    }

    double mapped = -1;
    const int fd = ConnectionNumber(display);
    while (mapped < 0) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.event != root || event.xmap.override_redirect)
                continue;
            const double at = nowMs();
            if (windowPid(display, event.xmap.window, pidAtom) == child) {
                mapped = at - start;
                break;
            }
        }
        if (mapped >= 0)
            break;
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            printf("error=exited-before-mapping status=%d\n", status);
            return 1;
        }
        if (nowMs() - start > timeoutMs) {
            printf("error=timeout\n");
            endChild(child);
            return 1;
        }
        struct pollfd wait = {fd, POLLIN, 0};
        poll(&wait, 1, 20); /* wakes at once on an event; 20 ms only to notice the child's exit */
    }

    /* Settle: the memory the idle window holds, not the peak of getting there. */
    const double settleEnd = nowMs() + settleMs;
    for (double left; (left = settleEnd - nowMs()) > 0;)
        usleep(left > 100 ? 100000 : (useconds_t)(left * 1000));
    long rss, hwm;
    readMemory(child, &rss, &hwm);
    const double cpu = endChild(child);
    XCloseDisplay(display);
    printf("mapped_ms=%.1f rss_kib=%ld hwm_kib=%ld cpu_ms=%.1f\n", mapped, rss, hwm, cpu);
    return rss > 0 ? 0 : 1;
}
