#pragma once
/** The framebuffer calls of OpenGL 3.3 that the renderer's offscreen
    pictures use, looked up from the current context (the system's GL
    library exports only OpenGL 1.x by name).  [ui] */

#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <GL/glext.h>

namespace orvella::editors {

/** `into` set to the current context's function `name`; false when it has
    none. */
template <typename F>
bool find_gl_function(F& into, const char* name) {
    into = reinterpret_cast<F>(glfwGetProcAddress(name));
    return into != nullptr;
}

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
        return find_gl_function(gen_framebuffers, "glGenFramebuffers") &&
               find_gl_function(delete_framebuffers, "glDeleteFramebuffers") &&
               find_gl_function(bind_framebuffer, "glBindFramebuffer") &&
               find_gl_function(framebuffer_texture_2d, "glFramebufferTexture2D") &&
               find_gl_function(gen_renderbuffers, "glGenRenderbuffers") &&
               find_gl_function(delete_renderbuffers, "glDeleteRenderbuffers") &&
               find_gl_function(bind_renderbuffer, "glBindRenderbuffer") &&
               find_gl_function(renderbuffer_storage, "glRenderbufferStorage") &&
               find_gl_function(framebuffer_renderbuffer, "glFramebufferRenderbuffer") &&
               find_gl_function(check_framebuffer_status, "glCheckFramebufferStatus") &&
               find_gl_function(blit_framebuffer, "glBlitFramebuffer");
    }
};

} // namespace orvella::editors
