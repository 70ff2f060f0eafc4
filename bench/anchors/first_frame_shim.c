/* Preloaded into a program by scripts/bench_costs.sh: at the first frame it presents (through a
 * renderer, SDL_RenderPresent, or through the window's surface, SDL_UpdateWindowSurface or
 * SDL_UpdateWindowSurfaceRects) it writes the monotonic time in ns, the shared libraries mapped and
 * the resident memory in KB to the file named by KZ_FIRST_FRAME_OUT, then ends the program. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int countLibraries(void)
{
    FILE* maps = fopen("/proc/self/maps", "r");
    if (maps == NULL)
        return -1;
    char line[4096];
    char seen[512][256];
    int count = 0;
    while (fgets(line, sizeof line, maps) != NULL) {
        const char* path = strchr(line, '/');
        if (path == NULL || strstr(path, ".so") == NULL || strstr(path, "first_frame_shim") != NULL)
            continue;
        char name[256];
        snprintf(name, sizeof name, "%s", path);
        name[strcspn(name, "\n")] = 0;
        int known = 0;
        for (int i = 0; i < count && !known; ++i)
            known = strcmp(seen[i], name) == 0;
        if (!known && count < 512)
            snprintf(seen[count++], sizeof seen[0], "%s", name);
    }
    fclose(maps);
    return count;
}

static long residentKb(void)
{
    FILE* status = fopen("/proc/self/status", "r");
    if (status == NULL)
        return -1;
    char line[256];
    long kb = -1;
    while (fgets(line, sizeof line, status) != NULL)
        if (strncmp(line, "VmRSS:", 6) == 0)
            kb = strtol(line + 6, NULL, 10);
    fclose(status);
    return kb;
}

static void firstFrame(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* out = getenv("KZ_FIRST_FRAME_OUT");
    FILE* file = out != NULL ? fopen(out, "w") : NULL;
    if (file != NULL) {
        fprintf(file, "%lld %d %ld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec, countLibraries(), residentKb());
        fclose(file);
    }
    _exit(0);
}

void SDL_RenderPresent(void* renderer)
{
    void (*real)(void*) = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    if (real != NULL)
        real(renderer);
    firstFrame();
}

int SDL_UpdateWindowSurface(void* window)
{
    int (*real)(void*) = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    if (real != NULL)
        real(window);
    firstFrame();
    return 0;
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count)
{
    int (*real)(void*, const void*, int) = (int (*)(void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    if (real != NULL)
        real(window, rects, count);
    firstFrame();
    return 0;
}
