// What the leak checker of the sanitizer run must not blame on us: memory
// left behind inside other makers' libraries that the plug-in tests load.
// Listed by library, never for our own code.
//  - swrast_dri.so: Mesa's software OpenGL driver, which x42's editors draw
//    with; it keeps its frame buffers after the editor has closed.

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n";
}
