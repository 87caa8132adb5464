/*
 * Runs private X servers as child processes and draws harness frames on one of them with OpenGL,
 * so that tests can read real pixels. A started server puts its name in DISPLAY, and whatever is
 * launched or opened afterwards (GLFW, xrandr, openbox) finds it there, so the server must come
 * first and go last. `PixelRenderer` owns such a server and a hidden window; it draws each frame
 * into a framebuffer of its own and copies the pixels to memory. Failures to start are kept as
 * error text or a state to ask for, not thrown.
 */
#include <orvella/editors/window/draw_culling.hpp>
#include <orvella/editors/window/gl_renderer.hpp>
#include <orvella/editors_testing/harness.hpp>

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "window/framebuffer_functions.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace orvella::editors::testing {
namespace {

// Bounded: a server that has not named its display by then is not coming.
constexpr int server_start_timeout_ms = 15000;

// The framebuffer calls the renderer's own pictures look up, shared with it.
FramebufferFunctions gl;

// The OpenGL driver is unloaded when GLFW terminates; its process-lifetime
// allocations then show as leaks from an unknown module, which no
// suppression can name. Keeping the driver's libraries loaded lets the leak
// checker name them.
void keep_driver_loaded() {
    // Run once the OpenGL context exists: RTLD_NOLOAD loads nothing new, it only finds libraries
    // already in the process, and RTLD_NODELETE then pins them.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            // The name is matched as part of the whole path, so a library in a folder called "dri"
            // counts too. One match is enough.
            const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            for (const std::string_view part : { "dri", "GL", "gallium", "LLVM", "mesa", "glfw" }) {
                if (name.find(part) != std::string_view::npos) {
                    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                    break;
                }
            }
            // Zero tells dl_iterate_phdr to go on to the next library.
            return 0;
        },
        nullptr);
}

} // namespace

XServer::XServer() : XServer("Xvfb", { "-screen", "0", "1280x1024x24" }) {}

// Starts the program with the write end of a pipe, waits for it to write its display number there,
// then points DISPLAY at it. On any failure `pid_` is -1, `error_` says why and DISPLAY is
// untouched.
XServer::XServer(const std::string& program, const std::vector<std::string>& arguments) {
    // GLFW unloads the OpenGL library when its last window goes; the
    // driver's process-lifetime caches would then be reported as leaks of no
    // module, which the leak checker's suppressions cannot name.
    static const bool kept = [] {
        // The paths cover several distributions. One that is absent just makes dlopen return null,
        // which is ignored.
        for (const char* lib :
             { "libGL.so.1", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
               "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so", "/usr/lib64/dri/swrast_dri.so",
               "/usr/lib/dri/swrast_dri.so" })
            (void)dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
        return true;
    }();
    (void)kept;
    // Made without close-on-exec, since the server must inherit the write end across exec.
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // The argument list is built before the fork because the child may not allocate. It holds
    // pointers only, so the strings behind it must live until then.
    const std::string fd_text = std::to_string(fds[1]);
    std::vector<const char*> argv{ program.c_str(), "-displayfd", fd_text.c_str() };
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    for (const char* fixed : { "-nolisten", "tcp", "-noreset" })
        argv.push_back(fixed);
    argv.push_back(nullptr);
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls here. The server goes when the test
        // program goes, even when it is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        // The copies made by dup2 do not inherit close-on-exec, so they stay open in the server
        // while `null_fd` itself closes.
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        execvp(program.c_str(), const_cast<char* const*>(argv.data()));
        // Reached only when exec failed. _exit skips the test program's exit handlers and buffered
        // output; the parent notices because the pipe closes.
        _exit(127);
    }
    // errno is saved first, as the close calls below may change it.
    const int spawned = pid < 0 ? errno : 0;
    close(null_fd);
    // The parent must drop its own write end, or a server that dies early would never show as end
    // of file and the loop would wait out the whole timeout.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        error_ = "cannot start " + program + ": " + std::strerror(spawned);
        return;
    }
    pid_ = pid;
    std::string number;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(server_start_timeout_ms);
    while (number.empty() || number.back() != '\n') {
        // The deadline covers the whole number, not each byte, so a server that writes slowly gets
        // no extra time.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{ fds[0], POLLIN, 0 };
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
            error_ = program + " did not name its display in time";
            break;
        }
        char c = 0;
        // A read of 0 bytes means that the last write end closed: the server ended, or never ran.
        if (read(fds[0], &c, 1) != 1) {
            error_ = program + " exited before naming its display";
            break;
        }
        number.push_back(c);
    }
    close(fds[0]);
    if (!error_.empty()) {
        // The child is reaped even if it has already exited, so no zombie stays; a signal to an
        // unreaped child does no harm.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return;
    }
    // The newline that ended the loop is dropped: "99" and a newline become display ":99".
    number.pop_back();
    display_ = ":" + number;
    const char* before = std::getenv("DISPLAY");
    // Two layers of optional: the outer one says that this object changed DISPLAY, the inner one
    // whether there was a value before. The destructor needs both to choose between restoring,
    // unsetting and leaving it alone.
    display_before_.emplace(before != nullptr ? std::optional<std::string>(before) : std::nullopt);
    setenv("DISPLAY", display_.c_str(), 1);
}

XServer::~XServer() {
    // A DISPLAY left naming a server that is gone may name another's later
    // (display numbers are reused): a test after this one, in the same
    // process, would talk to a stranger's server.
    if (display_before_) {
        if (*display_before_)
            setenv("DISPLAY", (*display_before_)->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    // A server that did not start has -1 here, and kill with -1 would signal every process the
    // user may signal.
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    // A terminate that lands while the server is still starting can be
    // missed until its next timeout, ten minutes on: after two seconds it
    // is killed.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // With WNOHANG, 0 means still running. The child's id means it has ended and been reaped,
    // which ends the loop.
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= give_up) {
            // SIGKILL cannot be ignored, so the wait after it may block.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            return;
        }
        usleep(5000);
    }
}

bool run_xrandr(const std::vector<std::string>& arguments) {
    std::vector<char*> argv{ const_cast<char*>("xrandr") };
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The child gets the current environment, and with it the DISPLAY of the server running now.
    // posix_spawnp returns its error rather than setting errno.
    if (posix_spawnp(&pid, "xrandr", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // Death by a signal counts as failure, as does any exit code but 0.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

DummyXorg::DummyXorg() {
    if (!std::filesystem::exists("/usr/lib/xorg/modules/drivers/dummy_drv.so")) {
        error_ = "Xorg's dummy video driver is not installed";
        return;
    }
    // The process id keeps test programs that run at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvella-dummy-xorg-" + std::to_string(getpid()));
    folder_ = folder.string();
    std::error_code made;
    std::filesystem::create_directories(folder / "conf.d", made);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the server reads it. The virtual screen is 3840 wide to hold two outputs of 1920 side
    // by side.
    std::ofstream(folder / "dummy.conf")
        << "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n  VideoRam "
           "256000\nEndSection\n"
           "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0 - 1000.0\n"
           "  VertRefresh 5.0 - 200.0\nEndSection\n"
           "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n  Monitor "
           "\"monitor\"\n"
           "  DefaultDepth 24\n  SubSection \"Display\"\n    Depth 24\n    Virtual 3840 1080\n"
           "  EndSubSection\nEndSection\n";
    server_ = std::make_unique<XServer>(
        "Xorg",
        std::vector<std::string>{ "-config", (folder / "dummy.conf").string(), "-configdir",
                                  (folder / "conf.d").string(), "-logfile",
                                  (folder / "xorg.log").string(), "-novtswitch", "-sharevts" });
    if (!server_->running())
        error_ = server_->error();
}

DummyXorg::~DummyXorg() {
    // The server is stopped first, since its configuration and log are in the folder removed next.
    // The folder name is empty when the driver was missing.
    server_.reset();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

bool DummyXorg::two_outputs() {
    // The order matters: a mode must be defined before an output can take it, and added before it
    // can be selected. The first failure stops the rest. DUMMY1 sits at x 1920, where DUMMY0 ends.
    return run_xrandr({ "--newmode", "orvella-1920", "173.00", "1920", "2048", "2248", "2576",
                        "1080", "1083", "1088", "1120", "-hsync", "+vsync" }) &&
           run_xrandr({ "--addmode", "DUMMY0", "orvella-1920" }) &&
           run_xrandr({ "--addmode", "DUMMY1", "orvella-1920" }) &&
           run_xrandr({ "--output", "DUMMY0", "--mode", "orvella-1920", "--pos", "0x0", "--output",
                        "DUMMY1", "--mode", "orvella-1920", "--pos", "1920x0" });
}

bool DummyXorg::second_output_off() {
    return run_xrandr({ "--output", "DUMMY1", "--off" });
}

WindowManager::WindowManager() {
    const char* argv[] = { "openbox", "--sm-disable", nullptr };
    pid_t pid = -1;
    // If openbox cannot be started, `pid_` stays -1: `running()` is false and the destructor has
    // nothing to stop.
    if (posix_spawnp(&pid, "openbox", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
        0)
        return;
    pid_ = pid;
    // A window mapped before the manager holds the screen is never managed;
    // one that never takes it leaves the test to fail on what it checks.
    (void)window_manager_holds_screen(30000);
}

WindowManager::~WindowManager() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

// The server is started in the initializer because glfwInit connects to whatever DISPLAY names.
// Each failure below leaves `window_` null, which is what `ready()` and the other methods test.
PixelRenderer::PixelRenderer() : server_(std::make_unique<XServer>()) {
    if (!server_->running()) {
        error_ = server_->error();
        return;
    }
    if (glfwInit() != GLFW_TRUE) {
        error_ = "glfwInit failed";
        return;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    // The size does not matter: frames are drawn into a framebuffer, and the window is only there
    // to provide the context.
    window_ = glfwCreateWindow(16, 16, "orvella-pixels", nullptr, nullptr);
    if (window_ == nullptr) {
        error_ = "cannot create an OpenGL 3.3 core window";
        glfwTerminate();
        return;
    }
    glfwMakeContextCurrent(window_);
    keep_driver_loaded();
    if (!gl.load()) {
        error_ = "framebuffer functions missing";
        glfwDestroyWindow(window_);
        window_ = nullptr;
        glfwTerminate();
    }
}

PixelRenderer::~PixelRenderer() {
    // A null window means that GLFW was never started or was already terminated. Textures need the
    // context, so they go before the window; `server_` is a member and is destroyed after this
    // body, so GLFW still has a live server to disconnect from.
    if (window_ != nullptr) {
        glfwMakeContextCurrent(window_);
        if (!textures_.empty()) {
            glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
        }
        glfwDestroyWindow(window_);
        glfwTerminate();
    }
}

std::string PixelRenderer::renderer_name() const {
    if (window_ == nullptr) {
        return {};
    }
    // Reads from the context that is current on this thread; it does not make the window's own
    // current.
    const auto* name = glGetString(GL_RENDERER);
    return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

void PixelRenderer::render(Harness& harness, const Harness::Body& body, Rgba background) {
    if (window_ == nullptr) {
        return;
    }
    glfwMakeContextCurrent(window_);
    Ui& ui = harness.ui();
    // The harness has its own ImGui context, and the OpenGL backend stores its state in whichever
    // is current. The caller's is put back at the end.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ui.context());
    // The renderer lives for one frame: the font texture must exist before
    // the frame records its draw commands, which name the texture.
    ImGui_ImplOpenGL3_Init("#version 330 core");
    ImGui_ImplOpenGL3_NewFrame();
    // Set before the frame runs, so that textures the body asks for are created in this window's
    // context.
    ui.set_texture_uploader(this);
    ImDrawData* data = harness.frame(body);

    width_ = static_cast<int>(data->DisplaySize.x);
    height_ = static_cast<int>(data->DisplaySize.y);
    GLuint framebuffer = 0;
    GLuint colour = 0;
    gl.gen_framebuffers(1, &framebuffer);
    gl.bind_framebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.gen_renderbuffers(1, &colour);
    gl.bind_renderbuffer(GL_RENDERBUFFER, colour);
    gl.renderbuffer_storage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    gl.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    // An incomplete framebuffer leaves no pixels, so `pixel` answers transparent instead of
    // showing the previous frame.
    if (gl.check_framebuffer_status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glViewport(0, 0, width_, height_);
        glClearColor(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f,
                     background.a / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Must come before the draw call. The count is reset to 0 when culling is off, so it
        // describes this frame only.
        culled = cull_hidden ? cull_hidden_triangles(*data) : 0;
        ImGui_ImplOpenGL3_RenderDrawData(data);
        glFinish();
        pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
        // Rows are packed without padding, the layout `pixel` counts on: `width_` * 4 bytes each.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    } else {
        error_ = "framebuffer incomplete";
        pixels_.clear();
    }
    gl.bind_framebuffer(GL_FRAMEBUFFER, 0);
    gl.delete_renderbuffers(1, &colour);
    gl.delete_framebuffers(1, &framebuffer);
    // Shutdown must find the backend state that Init stored, so the same context is selected
    // again, whatever the frame left current.
    ImGui::SetCurrentContext(ui.context());
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::SetCurrentContext(previous);
}

void PixelRenderer::replace(ImTextureID id, int width, int height, const std::uint8_t* rgba) {
    // An id not found among this renderer's textures is ignored.
    if (window_ == nullptr || !editors::find_texture_name(textures_, id, false)) {
        return;
    }
    glfwMakeContextCurrent(window_);
    editors::replace_rgba_texture(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(id)),
                                  width, height, rgba);
}

void PixelRenderer::release(ImTextureID id) {
    // The check keeps an unknown id from deleting some other OpenGL object's name.
    if (window_ == nullptr || !editors::find_texture_name(textures_, id, true)) {
        return;
    }
    glfwMakeContextCurrent(window_);
    const auto name = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id));
    glDeleteTextures(1, &name);
}

ImTextureID PixelRenderer::upload(std::string_view, int width, int height, const std::uint8_t* rgba,
                                  TextureOptions options) {
    if (window_ == nullptr) {
        return nullptr;
    }
    glfwMakeContextCurrent(window_);
    const GLuint texture = editors::upload_rgba_texture(width, height, rgba, options);
    // Remembered so that the destructor can delete what was not released. The id handed out is the
    // OpenGL name itself, cast to a pointer, and `replace` and `release` cast it back.
    textures_.push_back(texture);
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
}

Rgba PixelRenderer::pixel(int x, int y) const {
    // Also covers a call before the first render or after a failed one, when there are no pixels
    // at all.
    if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) {
        return transparent;
    }
    // OpenGL rows run bottom-up.
    const auto row = static_cast<std::size_t>(height_ - 1 - y);
    // In a 4 × 3 picture, (1, 0) is in the top row, stored last: row 2, so (2 * 4 + 1) * 4 = byte
    // 36.
    const std::size_t at =
        (row * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
    return { pixels_[at], pixels_[at + 1], pixels_[at + 2], pixels_[at + 3] };
}

} // namespace orvella::editors::testing
