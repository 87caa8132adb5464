// An idle frame of the main window (no input, the same widgets) through our
// window layer (event lists, our context wrapper, the frame loop's frame)
// against Dear ImGui's own GLFW and OpenGL 3 back-ends in a second window of
// the same size, both on a private X server with Mesa's software OpenGL and
// both presenting the frame. Read ours ÷ peer; the goal is at most 1.2.
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace orvella::editors;

constexpr int width = 800;
constexpr int height = 500;

/** The widgets of both frames: a panel of controls at rest. */
void widgets(float& gain, bool& armed, int& choice) {
    ImGui::SetNextWindowPos({ 0, 0 });
    ImGui::SetNextWindowSize({ static_cast<float>(width), static_cast<float>(height) });
    ImGui::Begin("Mixer", nullptr, ImGuiWindowFlags_NoCollapse);
    for (int row = 0; row < 12; ++row) {
        ImGui::PushID(row);
        ImGui::Text("Track %d", row + 1);
        ImGui::SameLine(120);
        ImGui::SetNextItemWidth(300);
        ImGui::SliderFloat("gain", &gain, -60.0f, 12.0f, "%.1f dB");
        ImGui::SameLine();
        ImGui::Checkbox("arm", &armed);
        ImGui::SameLine();
        ImGui::RadioButton("A", &choice, 0);
        ImGui::SameLine();
        ImGui::RadioButton("B", &choice, 1);
        ImGui::SameLine();
        ImGui::Button("Solo");
        ImGui::PopID();
    }
    ImGui::End();
}

class IdleApp final : public FrameworkApp {
public:
    void ui(Ui&, NativeWindow&) override { widgets(gain_, armed_, choice_); }

private:
    float gain_ = -6.0f;
    bool armed_ = true;
    int choice_ = 1;
};

struct Fixture {
    std::unique_ptr<testing::XServer> server;
    std::unique_ptr<WindowSession> ours;
    GLFWwindow* peer_window = nullptr;
    ImGuiContext* peer_context = nullptr;
    std::string error;

    Fixture() {
        server = std::make_unique<testing::XServer>();
        if (!server->running()) {
            error = "no private X server: " + server->error();
            return;
        }
        NativeWindowOptions o;
        o.title = "ours";
        o.size = { width, height };
        auto opened = WindowSession::open(o);
        if (!opened.ok()) {
            error = opened.error().message;
            return;
        }
        ours = std::move(*opened);
        glfwSwapInterval(0);

        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_TRUE);
        peer_window = glfwCreateWindow(width, height, "peer", nullptr, nullptr);
        if (peer_window == nullptr) {
            error = "cannot open the peer's window";
            return;
        }
        glfwMakeContextCurrent(peer_window);
        glfwSwapInterval(0);
        // The peer draws with the same baked fonts.
        ImGuiContext* previous = ImGui::GetCurrentContext();
        peer_context = ImGui::CreateContext(&ours->ui().shared_fonts()->atlas);
        ImGui::SetCurrentContext(peer_context);
        ImGui::GetIO().IniFilename = nullptr;
        // Its callbacks would run on whichever context is current when our
        // window polls (the stock back-end knows one context only); idle
        // frames bring no input anyway.
        ImGui_ImplGlfw_InitForOpenGL(peer_window, false);
        ImGui_ImplOpenGL3_Init("#version 330 core");
        ImGui::SetCurrentContext(previous);
    }

    ~Fixture() {
        if (peer_context != nullptr) {
            glfwMakeContextCurrent(peer_window);
            ImGui::SetCurrentContext(peer_context);
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplGlfw_Shutdown();
            ImGui::DestroyContext(peer_context);
        }
        if (peer_window != nullptr)
            glfwDestroyWindow(peer_window);
        ours.reset();
    }
};

Fixture& fixture() {
    static Fixture* made = new Fixture(); // lives to the end of the program
    return *made;
}

void BM_IdleFrameThroughOurLayer(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    IdleApp app;
    for (int i = 0; i < 3; ++i)
        f.ours->frame(app); // fonts uploaded, layout settled
    for (auto _ : state)
        f.ours->frame(app);
}
// The software renderer draws on threads of its own: the time a frame takes
// is the one to read, not the calling thread's processor time.
BENCHMARK(BM_IdleFrameThroughOurLayer)->Unit(benchmark::kMicrosecond)->UseRealTime();

void peer_frame(Fixture& f, float& gain, bool& armed, int& choice) {
    glfwMakeContextCurrent(f.peer_window);
    ImGui::SetCurrentContext(f.peer_context);
    glfwPollEvents();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    widgets(gain, armed, choice);
    ImGui::Render();
    int w = 0;
    int h = 0;
    glfwGetFramebufferSize(f.peer_window, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(f.peer_window);
}

void BM_IdleFrameThroughImGuiBackends(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    {
        // The same look: our context's style, default font and font scale,
        // as our first frames applied them.
        IdleApp app;
        f.ours->frame(app);
        ImGuiContext& ours = *f.ours->ui().context();
        ImGui::SetCurrentContext(f.peer_context);
        ImGui::GetStyle() = ours.Style;
        ImGui::GetIO().FontDefault = ours.IO.FontDefault;
        ImGui::GetIO().FontGlobalScale = ours.IO.FontGlobalScale;
    }
    float gain = -6.0f;
    bool armed = true;
    int choice = 1;
    for (int i = 0; i < 3; ++i)
        peer_frame(f, gain, armed, choice);
    for (auto _ : state)
        peer_frame(f, gain, armed, choice);
}
BENCHMARK(BM_IdleFrameThroughImGuiBackends)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
