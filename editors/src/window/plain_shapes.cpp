/*
 * Rewrites the commands of ImGui's draw lists before the OpenGL back-end draws them, to spare
 * texture fetches and draw calls; the vertices and indices stay untouched. `render` has one
 * command buffer filled for each list, swaps these in for the back-end's call and swaps them out
 * again. While filling them, `rewrite` cuts commands at long solid runs and `add_draw` joins
 * neighbouring draws, using the frame's geometry and what is remembered of the last draw appended.
 * The program changes only later, during the back-end's call, through callback commands placed
 * around the solid runs. Those callbacks make the plain program when first needed, and where that
 * fails the toolkit's program stays bound.
 */
#include "plain_shapes.hpp"

#include "framebuffer_functions.hpp"

#include <backends/imgui_impl_opengl3.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orvella::editors {

// Shader and program calls looked up at run time for each object, null until `load` has found
// them.
struct PlainShapes::Functions {
    PFNGLCREATESHADERPROC create_shader = nullptr;
    PFNGLSHADERSOURCEPROC shader_source = nullptr;
    PFNGLCOMPILESHADERPROC compile_shader = nullptr;
    PFNGLGETSHADERIVPROC get_shader = nullptr;
    PFNGLDELETESHADERPROC delete_shader = nullptr;
    PFNGLCREATEPROGRAMPROC create_program = nullptr;
    PFNGLATTACHSHADERPROC attach_shader = nullptr;
    PFNGLBINDATTRIBLOCATIONPROC bind_attrib_location = nullptr;
    PFNGLLINKPROGRAMPROC link_program = nullptr;
    PFNGLGETPROGRAMIVPROC get_program = nullptr;
    PFNGLDELETEPROGRAMPROC delete_program = nullptr;
    PFNGLGETATTRIBLOCATIONPROC get_attrib_location = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC get_uniform_location = nullptr;
    PFNGLGETUNIFORMFVPROC get_uniform = nullptr;
    PFNGLUNIFORMMATRIX4FVPROC uniform_matrix = nullptr;
    PFNGLUSEPROGRAMPROC use_program = nullptr;

    // Stops at the first name not found and leaves the later pointers null, so the struct may be
    // used only after this gave true; `create` drops it otherwise.
    bool load() {
        return find_gl_function(create_shader, "glCreateShader") &&
               find_gl_function(shader_source, "glShaderSource") &&
               find_gl_function(compile_shader, "glCompileShader") &&
               find_gl_function(get_shader, "glGetShaderiv") &&
               find_gl_function(delete_shader, "glDeleteShader") &&
               find_gl_function(create_program, "glCreateProgram") &&
               find_gl_function(attach_shader, "glAttachShader") &&
               find_gl_function(bind_attrib_location, "glBindAttribLocation") &&
               find_gl_function(link_program, "glLinkProgram") &&
               find_gl_function(get_program, "glGetProgramiv") &&
               find_gl_function(delete_program, "glDeleteProgram") &&
               find_gl_function(get_attrib_location, "glGetAttribLocation") &&
               find_gl_function(get_uniform_location, "glGetUniformLocation") &&
               find_gl_function(get_uniform, "glGetUniformfv") &&
               find_gl_function(uniform_matrix, "glUniformMatrix4fv") &&
               find_gl_function(use_program, "glUseProgram");
    }
};

namespace {

// The toolkit's own vertex stage, word for word, under the version the
// renderer starts the back-end with: every vertex lands where it lands.
constexpr const char* k_vertex_shader = "#version 330 core\n"
                                        "uniform mat4 ProjMtx;\n"
                                        "in vec2 Position;\n"
                                        "in vec2 UV;\n"
                                        "in vec4 Color;\n"
                                        "out vec2 Frag_UV;\n"
                                        "out vec4 Frag_Color;\n"
                                        "void main()\n"
                                        "{\n"
                                        "    Frag_UV = UV;\n"
                                        "    Frag_Color = Color;\n"
                                        "    gl_Position = ProjMtx * vec4(Position.xy,0,1);\n"
                                        "}\n";

constexpr const char* k_fragment_shader = "#version 330 core\n"
                                          "in vec2 Frag_UV;\n"
                                          "in vec4 Frag_Color;\n"
                                          "out vec4 Out_Color;\n"
                                          "void main()\n"
                                          "{\n"
                                          "    Out_Color = Frag_Color;\n"
                                          "}\n";

// A shorter run is drawn by the toolkit's program: the switch there and
// back and the extra draw call cost the drawing thread more than the
// fetches left out.
constexpr unsigned k_least_run_triangles = 48;
// Nor one of fewer, unless it reaches this many pixels (a panel of two
// triangles over a large part of the window).
constexpr long long k_least_run_pixels = 4096;

// Exact comparison on purpose: a corner even slightly off the white texel counts as textured and
// keeps its fetch.
bool samples(const ImDrawVert& v, ImVec2 uv) noexcept {
    return v.uv.x == uv.x && v.uv.y == uv.y;
}

// How far the rasteriser may place a corner from where it is computed
// here, in pixels: its snapping and the projection's float rounding stay
// well inside.
constexpr float k_corner_slack = 1.0f / 64.0f;

/** The smallest box holding both; an empty one holds nothing. */
PixelBox join_reached(const PixelBox& a, const PixelBox& b) noexcept {
    // An empty box is dropped before `join`, so that its coordinates cannot stretch the result.
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return join(a, b);
}

/** Whether the current context's driver rasterises on the thread that
    draws: Mesa's software rasteriser told to start no threads of its own
    (it reads the setting when its first context is made). */
bool rasterises_on_drawing_thread() {
    // Null comes back when no context is current; the answer is then no, which leaves the plain
    // program off by default.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr || std::strstr(renderer, "llvmpipe") == nullptr)
        return false;
    // Only the exact text "0" counts; an unset variable or any other number means no.
    const char* threads = std::getenv("LP_NUM_THREADS");
    return threads != nullptr && std::strcmp(threads, "0") == 0;
}

} // namespace

PlainShapes::PlainShapes(std::unique_ptr<Functions> gl) noexcept : gl_(std::move(gl)) {}

// Only looks up the calls and picks the default for `plain_`. No program is made yet, since the
// toolkit's own is needed first: `use_plain` finds that one while drawing.
std::unique_ptr<PlainShapes> PlainShapes::create() {
    auto gl = std::make_unique<Functions>();
    if (!gl->load())
        return nullptr;
    // The constructor is private, so `std::make_unique` could not reach it.
    std::unique_ptr<PlainShapes> plain(new PlainShapes(std::move(gl)));
    plain->rasterised_here_ = rasterises_on_drawing_thread();
    plain->plain_ = plain->rasterised_here_;
    return plain;
}

// Defined here because `Functions` is incomplete in the header and `gl_` needs the whole type to
// delete it. The context must still be current, as the program is deleted through it.
PlainShapes::~PlainShapes() {
    forget_program();
}

// Harmless to call twice, since 0 stands for no program. It leaves `toolkit_` and `failed_` as
// they are; `made_for` sets both right after calling it.
void PlainShapes::forget_program() {
    if (program_ != 0)
        gl_->delete_program(program_);
    program_ = 0;
    projection_ = -1;
}

// Keeps one answer, good or bad, for the toolkit program it last saw. If making it failed for
// program 3, say, later calls with 3 return false at once instead of compiling again at each
// switch; another number starts afresh.
bool PlainShapes::made_for(unsigned toolkit) {
    if (toolkit == toolkit_ && (program_ != 0 || failed_))
        return program_ != 0;
    forget_program();
    toolkit_ = toolkit;
    // Failure is noted first, so that each early return below leaves it recorded; only the end of
    // a full success clears it.
    failed_ = true;
    const auto toolkit_id = static_cast<GLuint>(toolkit);
    toolkit_projection_ = gl_->get_uniform_location(toolkit_id, "ProjMtx");
    const GLint position = gl_->get_attrib_location(toolkit_id, "Position");
    const GLint uv = gl_->get_attrib_location(toolkit_id, "UV");
    const GLint colour = gl_->get_attrib_location(toolkit_id, "Color");
    // A place of -1 means the name is not active in that program. It has to be caught here,
    // because cast to `GLuint` below it would become a huge attribute index.
    if (toolkit_projection_ < 0 || position < 0 || uv < 0 || colour < 0)
        return false;
    // Gives 0, which is never a shader's name, when compiling fails, and has then already deleted
    // the shader; the caller cleans up only what is not 0.
    const auto compiled = [&](GLenum kind, const char* source) -> GLuint {
        const GLuint shader = gl_->create_shader(kind);
        gl_->shader_source(shader, 1, &source, nullptr);
        gl_->compile_shader(shader);
        GLint ok = GL_FALSE;
        gl_->get_shader(shader, GL_COMPILE_STATUS, &ok);
        if (ok != GL_TRUE) {
            gl_->delete_shader(shader);
            return 0;
        }
        return shader;
    };
    const GLuint vertex = compiled(GL_VERTEX_SHADER, k_vertex_shader);
    const GLuint fragment = compiled(GL_FRAGMENT_SHADER, k_fragment_shader);
    // Stays false when either stage failed to compile, so that case leaves by the same path as a
    // failed link, with `program` still 0.
    GLint linked = GL_FALSE;
    GLuint program = 0;
    if (vertex != 0 && fragment != 0) {
        program = gl_->create_program();
        gl_->attach_shader(program, vertex);
        gl_->attach_shader(program, fragment);
        // The back-end's vertex array feeds the toolkit's attribute places.
        gl_->bind_attrib_location(program, static_cast<GLuint>(position), "Position");
        gl_->bind_attrib_location(program, static_cast<GLuint>(uv), "UV");
        gl_->bind_attrib_location(program, static_cast<GLuint>(colour), "Color");
        // Attribute places take effect only at linking, so the bindings above must come before
        // this call.
        gl_->link_program(program);
        gl_->get_program(program, GL_LINK_STATUS, &linked);
    }
    // Deleted now, they go with the program.
    if (vertex != 0)
        gl_->delete_shader(vertex);
    if (fragment != 0)
        gl_->delete_shader(fragment);
    if (linked != GL_TRUE) {
        if (program != 0)
            gl_->delete_program(program);
        return false;
    }
    const GLint projection = gl_->get_uniform_location(program, "ProjMtx");
    // Position and Color must sit where the back-end's vertex array feeds them. UV is not checked:
    // the fragment stage never reads it, so the linker may drop it and report -1.
    if (projection < 0 || gl_->get_attrib_location(program, "Position") != position ||
        gl_->get_attrib_location(program, "Color") != colour) {
        gl_->delete_program(program);
        return false;
    }
    // The members are written only now, so a failure on the way never leaves a half-made program
    // in `program_`.
    program_ = program;
    projection_ = projection;
    failed_ = false;
    return true;
}

// Called by the back-end when it meets the command, hence static, with the object passed through
// `UserCallbackData`. When it returns early for want of a program, `switched_` stays false, the
// run is drawn with the toolkit's program and the matching `use_toolkit` does nothing.
void PlainShapes::use_plain(const ImDrawList*, const ImDrawCmd* cmd) {
    auto* self = static_cast<PlainShapes*>(cmd->UserCallbackData);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (self->switched_ || current == 0 || !self->made_for(static_cast<unsigned>(current)))
        return;
    // The projection the back-end set up for this frame.
    GLfloat projection[16] = {};
    // Uniforms belong to a program, so the matrix is copied over at every switch. It is read by
    // program number but written to the program in use, so `use_program` must come between the
    // two. Both sides are column-major, hence no transposing.
    self->gl_->get_uniform(static_cast<GLuint>(current), self->toolkit_projection_, projection);
    self->gl_->use_program(self->program_);
    self->gl_->uniform_matrix(self->projection_, 1, GL_FALSE, projection);
    self->switched_ = true;
    // Counts switches: solid runs that follow each other with no switch between them count once.
    ++self->runs_;
}

void PlainShapes::use_toolkit(const ImDrawList*, const ImDrawCmd* cmd) {
    auto* self = static_cast<PlainShapes*>(cmd->UserCallbackData);
    if (!self->switched_)
        return;
    self->gl_->use_program(self->toolkit_);
    self->switched_ = false;
}

void PlainShapes::render(ImDrawData& data, ImTextureID atlas, ImVec2 white_uv) {
    // Having at least one list also keeps `lists - 1` below from wrapping round.
    if (!enabled_ || data.CmdListsCount <= 0 || atlas == ImTextureID{}) {
        ImGui_ImplOpenGL3_RenderDrawData(&data);
        return;
    }
    // Must come before `rewrite`, since `reach` and `add_draw` turn positions and clips into
    // pixels with it.
    geometry_ = frame_geometry(data);
    const auto lists = static_cast<std::size_t>(data.CmdListsCount);
    // Only ever grows, so the buffers and their memory serve again in later frames.
    if (commands_.size() < lists)
        commands_.resize(lists);
    // Which program the commands so far leave in use. It carries over from list to list, so one
    // may end in a solid run and the next go on with it without a switch.
    bool plain = false;
    for (std::size_t n = 0; n < lists; ++n)
        rewrite(*data.CmdLists[n], commands_[n], atlas, white_uv, plain);
    // The last list ended in a solid run, so a closing callback puts the toolkit's program back
    // within the same back-end call. That list may have no commands of its own, hence the fallback
    // clip.
    if (plain) {
        ImDrawCmd back{};
        back.ClipRect =
            commands_[lists - 1].empty() ? ImVec4{} : commands_[lists - 1].back().ClipRect;
        back.UserCallback = &PlainShapes::use_toolkit;
        back.UserCallbackData = this;
        commands_[lists - 1].push_back(back);
    }
    // Swapping exchanges storage without copying commands. Until the second swap `commands_` holds
    // the caller's own commands, so nothing may rewrite in between.
    for (std::size_t n = 0; n < lists; ++n)
        data.CmdLists[n]->CmdBuffer.swap(commands_[n]);
    // The back-end starts each call with its own program bound; a stale true here would make
    // `use_plain` return without switching.
    switched_ = false;
    ImGui_ImplOpenGL3_RenderDrawData(&data);
    switched_ = false;
    for (std::size_t n = 0; n < lists; ++n)
        data.CmdLists[n]->CmdBuffer.swap(commands_[n]);
}

// Takes the bounding box of the corners and ignores the clip, so it may claim more pixels than the
// triangles cover, which errs towards not joining. The command's indices must lie within the index
// buffer; `rewrite` sees to that before calling.
PixelBox PlainShapes::reach(const ImDrawList& list, const ImDrawCmd& cmd) const noexcept {
    const FrameGeometry& g = geometry_;
    // Starts inside out, so the first corner sets both ends; with no elements it stays so and the
    // result is empty.
    float x0 = 1.0e9f, y0 = 1.0e9f, x1 = -1.0e9f, y1 = -1.0e9f;
    const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
    const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
    const auto vertices = static_cast<unsigned>(list.VtxBuffer.Size);
    for (unsigned e = 0; e < cmd.ElemCount; ++e) {
        // Tested before the vertex is read. The huge box then counts as cut by any clip of
        // ordinary size, so such a draw is not joined.
        if (cmd.VtxOffset + idx[e] >= vertices)
            return { -1000000, -1000000, 1000000, 1000000 }; // reaches anything
        const ImVec2 p = vtx[idx[e]].pos;
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    if (x0 > x1)
        return {};
    // From the toolkit's coordinates to framebuffer pixels. At scale 1 and offset 0, x from 10 to
    // 20 gives 10 and 20 below: pixels 10 to 19, the end being one past the last. A left edge at
    // 10.51 still takes in pixel 10, whose centre is 10.5, thanks to the slack.
    const ImVec2 min{ (x0 - g.offset.x) * g.scale.x, (y0 - g.offset.y) * g.scale.y };
    const ImVec2 max{ (x1 - g.offset.x) * g.scale.x, (y1 - g.offset.y) * g.scale.y };
    // Written as "not less than" so that NaN is caught too; turning such a value, or one too
    // large, into an int would be undefined.
    if (!(std::abs(min.x) < 1.0e6f) || !(std::abs(min.y) < 1.0e6f) || !(std::abs(max.x) < 1.0e6f) ||
        !(std::abs(max.y) < 1.0e6f))
        return { -1000000, -1000000, 1000000, 1000000 };
    // The pixels whose centres lie within its bounds, with room for the
    // rasteriser's rounding of the corners.
    return { static_cast<int>(std::ceil(min.x - k_corner_slack - 0.5f)),
             static_cast<int>(std::ceil(min.y - k_corner_slack - 0.5f)),
             static_cast<int>(std::floor(max.x + k_corner_slack - 0.5f)) + 1,
             static_cast<int>(std::floor(max.y + k_corner_slack - 0.5f)) + 1 };
}

// The `last_` members describe the command at the end of `into`, so whoever appends there directly
// must clear `last_draw_`, as `rewrite` does.
void PlainShapes::add_draw(const ImDrawList& list, const ImDrawCmd& part,
                           ImVector<ImDrawCmd>& into) {
    // What a draw reaches is looked at only where it could be joined: most
    // draws follow a callback or another texture.
    if (last_draw_ && !into.empty()) {
        ImDrawCmd& last = into.back();
        // One draw can stand for both only with the same texture and vertex base and with no gap
        // between their indices: offset 300 with 60 elements and offset 360 with 36 become offset
        // 300 with 96.
        if (last.UserCallback == nullptr && last.TextureId == part.TextureId &&
            last.VtxOffset == part.VtxOffset && last.IdxOffset + last.ElemCount == part.IdxOffset) {
            // Worked out at most once for each draw, as it walks all its indices.
            if (!last_known_) {
                last_reach_ = reach(list, last);
                last_cuts_nothing_ = last_reach_.empty() ||
                                     inside(last_reach_, scissor_box(last.ClipRect, geometry_));
                last_known_ = true;
            }
            if (last_cuts_nothing_) {
                const PixelBox reached = reach(list, part);
                const bool cuts_nothing =
                    reached.empty() || inside(reached, scissor_box(part.ClipRect, geometry_));
                if (cuts_nothing) {
                    // Under a clip holding both: what either's own clip let
                    // through is all that either reaches.
                    const ImVec4 both{ std::min(last.ClipRect.x, part.ClipRect.x),
                                       std::min(last.ClipRect.y, part.ClipRect.y),
                                       std::max(last.ClipRect.z, part.ClipRect.z),
                                       std::max(last.ClipRect.w, part.ClipRect.w) };
                    const PixelBox joined = join_reached(last_reach_, reached);
                    if (inside(joined, scissor_box(both, geometry_))) {
                        last.ClipRect = both;
                        last.ElemCount += part.ElemCount;
                        last_reach_ = joined;
                        ++joined_;
                        return;
                    }
                }
                // Here the part's reach is already known, so it is kept for the next draw instead
                // of being left to work out again. `last` may dangle after this, as appending can
                // move the storage.
                into.push_back(part);
                last_reach_ = reached;
                last_cuts_nothing_ = cuts_nothing;
                return;
            }
        }
    }
    into.push_back(part);
    last_draw_ = true;
    last_known_ = false;
}

// `plain` comes in as the program left in use by the lists before and goes out as the one this
// list leaves in use.
void PlainShapes::rewrite(const ImDrawList& list, ImVector<ImDrawCmd>& into, ImTextureID atlas,
                          ImVec2 white_uv, bool& plain) {
    // Keeps the memory of earlier frames. What is remembered of the last draw belongs to another
    // list's buffer, so it is cleared as well.
    into.resize(0);
    last_draw_ = false;
    // Appends a callback only when the program has to change. Clearing `last_draw_` keeps draws on
    // either side of the switch from being joined.
    const auto switch_to = [&](bool to_plain, const ImDrawCmd& at) {
        if (to_plain == plain)
            return;
        ImDrawCmd call = at;
        call.ElemCount = 0;
        call.UserCallback = to_plain ? &PlainShapes::use_plain : &PlainShapes::use_toolkit;
        call.UserCallbackData = this;
        into.push_back(call);
        last_draw_ = false;
        plain = to_plain;
    };
    const auto vertices = static_cast<unsigned>(list.VtxBuffer.Size);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        if (cmd.UserCallback != nullptr) {
            // Any other callback, and the back-end's own reset, find the
            // toolkit's program as they always did.
            switch_to(false, cmd);
            into.push_back(cmd);
            last_draw_ = false;
            if (cmd.UserCallback == ImDrawCallback_ResetRenderState)
                plain = false;
            continue;
        }
        // Passed on as it is, because scanning it would read past the index buffer. `last_draw_`
        // is cleared for the same reason: trying to join the next draw to it would scan it.
        if (cmd.IdxOffset + cmd.ElemCount > static_cast<unsigned>(list.IdxBuffer.Size)) {
            switch_to(false, cmd);
            into.push_back(cmd);
            last_draw_ = false;
            continue;
        }
        if (cmd.TextureId != atlas || !plain_) {
            switch_to(false, cmd);
            add_draw(list, cmd, into);
            continue;
        }
        const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
        const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
        // Looks at the triangle whose first index is `e`, counted from the command's start. With
        // the same texture coordinate at all three corners, each pixel between them gets it too.
        // An index past the vertices counts as textured and is not read.
        const auto solid = [&](unsigned e) {
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned i = idx[e + k];
                if (cmd.VtxOffset + i >= vertices || !samples(vtx[i], white_uv))
                    return false;
            }
            return true;
        };
        // What lies before a long solid run goes with the toolkit's program,
        // a short solid run with it.
        unsigned start = 0;
        // Sends off what lies from `start` to `end` and moves `start` on. An empty stretch returns
        // before `switch_to`, so it causes no needless switch.
        const auto emit = [&](unsigned end, bool as_plain) {
            if (end <= start)
                return;
            switch_to(as_plain, cmd);
            ImDrawCmd part = cmd;
            part.IdxOffset += start;
            part.ElemCount = end - start;
            add_draw(list, part, into);
            start = end;
        };
        // With 10 textured, 100 solid and 10 textured triangles, 360 indices in all, the loop
        // emits 0 to 30 for the toolkit's program and 30 to 330 as plain, and the rest, 330 to
        // 360, follows after it. Were the solid run only 12 small triangles, the whole command
        // would go out as one draw.
        unsigned e = 0;
        while (e + 3 <= cmd.ElemCount) {
            unsigned run = e;
            while (run + 3 <= cmd.ElemCount && solid(run))
                run += 3;
            const auto large = [&] {
                if (run == e)
                    return false;
                // The count comes first because it is cheap; only a shorter run has its corners
                // walked for its area. Two triangles filling a box of 64 by 64 pixels just reach
                // the 4096 needed.
                if ((run - e) / 3 >= k_least_run_triangles)
                    return true;
                ImDrawCmd part = cmd;
                part.IdxOffset += e;
                part.ElemCount = run - e;
                return reach(list, part).area() >= k_least_run_pixels;
            };
            if (large()) {
                emit(e, false);
                emit(run, true);
                e = run;
                continue;
            }
            // Past the short solid run and the textured run after it.
            e = run;
            // Stops at the next solid triangle, so the outer loop measures that run from its
            // start. If no solid run was found at `e`, this moves on by at least one triangle, so
            // the outer loop always ends.
            while (e + 3 <= cmd.ElemCount && !solid(e))
                e += 3;
        }
        // Sends whatever is left, including one or two stray indices that make no whole triangle,
        // with the toolkit's program.
        emit(cmd.ElemCount, false);
    }
}

} // namespace orvella::editors
