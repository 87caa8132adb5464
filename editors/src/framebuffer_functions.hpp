#pragma once
/** The framebuffer calls of OpenGL 3.3 that the renderer's offscreen
    pictures use, looked up from the current context (the system's GL
    library exports only OpenGL 1.x by name).  [ui] */

#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <GL/glext.h>

namespace orvella::editors {

struct FramebufferFunctions {
    PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebuffer_texture_2d = nullptr;
    PFNGLGENRENDERBUFFERSPROC gen_renderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bind_renderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blit_framebuffer = nullptr;

    /** All found; false when the context lacks any of them. */
    bool load() {
        return find(gen_framebuffers, "glGenFramebuffers") && find(delete_framebuffers, "glDeleteFramebuffers") &&
               find(bind_framebuffer, "glBindFramebuffer") &&
               find(framebuffer_texture_2d, "glFramebufferTexture2D") &&
               find(gen_renderbuffers, "glGenRenderbuffers") &&
               find(delete_renderbuffers, "glDeleteRenderbuffers") &&
               find(bind_renderbuffer, "glBindRenderbuffer") &&
               find(renderbuffer_storage, "glRenderbufferStorage") &&
               find(framebuffer_renderbuffer, "glFramebufferRenderbuffer") &&
               find(check_framebuffer_status, "glCheckFramebufferStatus") &&
               find(blit_framebuffer, "glBlitFramebuffer");
    }

private:
    template <typename F>
    static bool find(F& into, const char* name) {
        into = reinterpret_cast<F>(glfwGetProcAddress(name));
        return into != nullptr;
    }
};

} // namespace orvella::editors
