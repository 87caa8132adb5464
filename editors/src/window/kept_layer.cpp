#include "orvella/editors/window/kept_layer.hpp"

#include "scissor_pixels.hpp"

#include "orvella/editors/window/draw_culling.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <vector>

namespace orvella::editors {

bool keeps_layers(const Painter& painter) noexcept {
    // A recording wants the shapes, and a faded painter would fade the
    // picture's opaque ground too.
    return painter.recording() == nullptr && painter.draw_list() != nullptr && painter.ui() != nullptr &&
           painter.opacity() == 1.0f && painter.ui()->layer_keeper() != nullptr;
}

std::optional<LayerPicture> find_layer(const Painter& painter, std::uint64_t key, Rect rect) {
    if (!keeps_layers(painter))
        return std::nullopt;
    return painter.ui()->layer_keeper()->layer(key, rect);
}

Painter layer_painter(const Painter& painter, const LayerPicture& picture) {
    ImDrawList* list = picture.paint;
    // Shapes are made as the frame's own list would make them.
    list->Flags = painter.draw_list()->Flags;
    Painter into(list, painter.fonts(), painter.clip_rect());
    into.set_ui(painter.ui());
    return into;
}

void show_layer(Painter& painter, const LayerPicture& picture, Rect rect) {
    ImDrawList* list = painter.draw_list();
    const Rect clip = painter.clip_rect();
    list->PushClipRect(clip.min, clip.max, false);
    list->AddImage(picture.texture, rect.min, rect.max, picture.uv0, picture.uv1, IM_COL32_WHITE);
    list->PopClipRect();
}

Rect clip_pixels(Rect clip) noexcept {
    const ImGuiIO& io = ImGui::GetIO();
    const FrameGeometry g{ {}, io.DisplayFramebufferScale,
                           static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
                           static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y) };
    const PixelBox box = scissor_box({ clip.min.x, clip.min.y, clip.max.x, clip.max.y }, g);
    const ImVec2 s = io.DisplayFramebufferScale;
    return { { static_cast<float>(box.x0) / s.x, static_cast<float>(box.y0) / s.y },
             { static_cast<float>(box.x1) / s.x, static_cast<float>(box.y1) / s.y } };
}

} // namespace orvella::editors

namespace orvella::editors {
namespace {

/** Room for what a part's read-out copies, kept from part to part and only
    ever grown: written through, without a vector's check for growth at each
    element, which cost as much as the copy.  */
template <typename T>
struct Room {
    std::vector<T> items; // as many as the room holds; `size` of them used
    std::size_t size = 0;

    /** Empty, with room for `most`. */
    void start(std::size_t most) {
        if (items.size() < most)
            items.resize(most);
        size = 0;
    }
    /** Within the room `start` made. */
    void add(const T& item) noexcept { items[size++] = item; }
    const T& operator[](std::size_t i) const noexcept { return items[i]; }
    const T* data() const noexcept { return items.data(); }
};

/** A part's triangles as painted, three vertices each, by command. */
struct PaintedPart {
    struct Command {
        ImVec4 clip;
        int start = 0; // into the list's indices
        int end = 0;
        int first = 0; // into `border`
        int count = 0; // triangles
        int over_first = 0; // into `over_triangles`, in triangles
        int over_count = 0;
        int over_vertices = 0; // into `over`: the first vertex taken in this command
        ImTextureID texture{};
    };
    Room<ImDrawVert> border; // the kept triangles that reach past the picture
    Room<ImDrawVert> over;   // the vertices of the triangles drawn over the picture, each once
    Room<unsigned> over_triangles; // those triangles, three places in `over` each
    std::vector<int> over_place;   // by vertex painted since the mark: its place in `over`, or -1
    Room<ImDrawVert> kept;   // the triangles of a picture painted anew
    std::vector<Command> commands;
    // Into the unmoving vertices painted since the mark, which share one
    // vertex offset and so number fewer than the list's indices can name:
    // half the bytes to hash of a wider index.
    std::vector<ImDrawIdx> indices;
    Room<int> over_at;             // where in the list's indices each triangle of `over` began
    std::vector<char> flags;       // by vertex painted since the mark
    std::vector<unsigned> rank;    // by vertex: how many unmoving ones precede it
    std::vector<unsigned> flagged; // by vertex and one past: how many outside or moving ones precede it
};

/** How many indices, 64 triangles, a read-out takes at once where they
    name no vertex outside the picture or moving. */
constexpr int k_run = 3 * 64;

/** How many frames what moves with the signal must show the same before
    its part keeps it in the picture again. */
constexpr int k_frames_to_rest = 4;

constexpr char vertex_outside = 1;
constexpr char vertex_moving = 2;

/** What a list painted moving (see `MovingPaint`) in the current frame,
    up to the part that keeps it. A fixed room: spans beyond it are left
    out, and their parts, showing something else in every frame, are
    painted straight. */
struct MovingSpan {
    const void* list = nullptr;
    int first = 0; // vertices
    int end = 0;
    Rect region;
};
struct MovingSpans {
    std::array<MovingSpan, 512> spans;
    std::size_t count = 0;
    int frame = -1;
};

MovingSpans& moving_spans() noexcept {
    thread_local MovingSpans spans;
    const int frame = ImGui::GetFrameCount();
    if (spans.frame != frame) {
        spans.count = 0;
        spans.frame = frame;
    }
    return spans;
}

/** Where a moving span's region, and then all drawn over the picture
    because they come after it, reach; empty until the first of its
    triangles is drawn. */
struct Reach {
    ImVec2 min{ 0.0f, 0.0f };
    ImVec2 max{ 0.0f, 0.0f };
    bool open = false;

    void take(const ImVec2& lo, const ImVec2& hi) noexcept {
        min = { std::min(min.x, lo.x), std::min(min.y, lo.y) };
        max = { std::max(max.x, hi.x), std::max(max.y, hi.y) };
    }
    // Touching counts: an edge shared may share a pixel's centre.
    bool meets(const ImVec2& lo, const ImVec2& hi) const noexcept {
        return open && lo.x <= max.x && hi.x >= min.x && lo.y <= max.y && hi.y >= min.y;
    }
};

/** A hash of `size` bytes, 32 at a time in four lanes that do not wait on
    each other: the painted part is hashed in every frame. */
std::uint64_t hash_bytes(const void* data, std::size_t size) noexcept {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t a = 0x9e3779b97f4a7c15ULL ^ size;
    std::uint64_t b = 0xc2b2ae3d27d4eb4fULL;
    std::uint64_t c = 0x165667b19e3779f9ULL;
    std::uint64_t d = 0x27d4eb2f165667c5ULL;
    const auto word = [bytes](std::size_t at) {
        std::uint64_t x = 0;
        std::memcpy(&x, bytes + at, 8);
        return x;
    };
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        a = (a ^ word(i)) * 0xff51afd7ed558ccdULL;
        b = (b ^ word(i + 8)) * 0xc4ceb9fe1a85ec53ULL;
        c = (c ^ word(i + 16)) * 0x9fb21c651e98df25ULL;
        d = (d ^ word(i + 24)) * 0xd6e8feb86659fd93ULL;
        a ^= a >> 29;
        b ^= b >> 31;
        c ^= c >> 29;
        d ^= d >> 31;
    }
    // The last 0 to 31 bytes, the final word zero-filled.
    for (; i < size; i += 8) {
        std::uint64_t x = 0;
        std::memcpy(&x, bytes + i, size - i < 8 ? size - i : 8);
        a = (a ^ x) * 0xff51afd7ed558ccdULL;
        a ^= a >> 29;
    }
    return key_mix(key_mix(a, b), key_mix(c, d));
}

FrameGeometry display_geometry() noexcept {
    const ImGuiIO& io = ImGui::GetIO();
    return { {}, io.DisplayFramebufferScale, static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
             static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y) };
}

ImVec4 clip_of(const PixelBox& box, const FrameGeometry& g) noexcept {
    return { static_cast<float>(box.x0) / g.scale.x, static_cast<float>(box.y0) / g.scale.y,
             static_cast<float>(box.x1) / g.scale.x, static_cast<float>(box.y1) / g.scale.y };
}

/** Appends `count` triangles, vertex `k` of triangle `t` being
    `vertex(t, k)`, under `clip`, leaving out those that cannot reach it. */
template <typename Vertex>
void emit(ImDrawList& list, int count, Vertex&& vertex, const ImVec4& clip, ImTextureID texture) {
    const CullRect cull(clip, ImGui::GetIO().DisplayFramebufferScale);
    list.PushClipRect({ clip.x, clip.y }, { clip.z, clip.w }, false);
    list.PushTextureID(texture);
    // Room for all at once, what the clip leaves out given back at the end.
    if (count > 0)
        list.PrimReserve(3 * count, 3 * count);
    int left_out = 0;
    for (int t = 0; t < count; ++t) {
        const ImDrawVert& a = vertex(t, 0);
        const ImDrawVert& b = vertex(t, 1);
        const ImDrawVert& c = vertex(t, 2);
        if (cull.hides(a.pos, b.pos, c.pos)) {
            ++left_out;
            continue;
        }
        const auto base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
        list._VtxWritePtr[0] = a;
        list._VtxWritePtr[1] = b;
        list._VtxWritePtr[2] = c;
        for (int k = 0; k < 3; ++k)
            list._IdxWritePtr[k] = static_cast<ImDrawIdx>(base + k);
        list._VtxWritePtr += 3;
        list._IdxWritePtr += 3;
        list._VtxCurrentIdx += 3;
    }
    if (left_out > 0)
        list.PrimUnreserve(3 * left_out, 3 * left_out);
    list.PopTextureID();
    list.PopClipRect();
}

/** Appends the `count` triangles `triangles` names in `vertices` under
    `clip`, leaving out those that cannot reach it, with the vertices they
    share written once: what moves with a signal is drawn so in every frame,
    and the driver shades each vertex written. */
void emit_shared(ImDrawList& list, const unsigned* triangles, int count, const ImDrawVert* vertices, unsigned first,
                 unsigned end, const ImVec4& clip, ImTextureID texture) {
    const CullRect cull(clip, ImGui::GetIO().DisplayFramebufferScale);
    const auto hidden = [&](const unsigned* t) {
        return cull.hides(vertices[t[0]].pos, vertices[t[1]].pos, vertices[t[2]].pos);
    };
    int shown = 0;
    unsigned lowest = first;
    for (int t = 0; t < count; ++t) {
        const unsigned* v = triangles + 3 * t;
        if (hidden(v))
            continue;
        ++shown;
        lowest = std::min({ lowest, v[0], v[1], v[2] });
    }
    if (shown == 0 || end <= lowest)
        return;
    list.PushClipRect({ clip.x, clip.y }, { clip.z, clip.w }, false);
    list.PushTextureID(texture);
    const auto written = static_cast<int>(end - lowest);
    list.PrimReserve(3 * shown, written);
    std::memcpy(list._VtxWritePtr, vertices + lowest, static_cast<std::size_t>(written) * sizeof(ImDrawVert));
    const unsigned base = list._VtxCurrentIdx;
    for (int t = 0; t < count; ++t) {
        const unsigned* v = triangles + 3 * t;
        if (hidden(v))
            continue;
        for (int k = 0; k < 3; ++k)
            list._IdxWritePtr[k] = static_cast<ImDrawIdx>(base + v[k] - lowest);
        list._IdxWritePtr += 3;
    }
    list._VtxWritePtr += written;
    list._VtxCurrentIdx += static_cast<unsigned>(written);
    list.PopTextureID();
    list.PopClipRect();
}

/** The list as it stood at `mark`, its current command again the one its
    header names. */
void cut_back(ImDrawList& list, const PaintMark& mark) {
    while (list.CmdBuffer.Size > 1 && static_cast<int>(list.CmdBuffer.back().IdxOffset) >= mark.indices)
        list.CmdBuffer.pop_back();
    ImDrawCmd& last = list.CmdBuffer.back();
    if (static_cast<int>(last.IdxOffset + last.ElemCount) > mark.indices)
        last.ElemCount = static_cast<unsigned>(mark.indices) - last.IdxOffset;
    list.VtxBuffer.shrink(mark.vertices);
    list.IdxBuffer.shrink(mark.indices);
    list._VtxWritePtr = list.VtxBuffer.Data + list.VtxBuffer.Size;
    list._IdxWritePtr = list.IdxBuffer.Data + list.IdxBuffer.Size;
    list._VtxCurrentIdx = static_cast<unsigned>(mark.vertices) - list._CmdHeader.VtxOffset;
    const ImDrawCmd& back = list.CmdBuffer.back();
    const ImDrawCmdHeader& h = list._CmdHeader;
    const bool same = back.UserCallback == nullptr && back.TextureId == h.TextureId && back.VtxOffset == h.VtxOffset &&
                      back.ClipRect.x == h.ClipRect.x && back.ClipRect.y == h.ClipRect.y &&
                      back.ClipRect.z == h.ClipRect.z && back.ClipRect.w == h.ClipRect.w;
    if (!same)
        list.AddDrawCmd();
}

} // namespace

PaintMark paint_mark(const Painter& painter) noexcept {
    if (!keeps_layers(painter) || painter.draw_list()->_Splitter._Count > 1)
        return {};
    const ImDrawList& list = *painter.draw_list();
    return { list.VtxBuffer.Size, list.IdxBuffer.Size };
}

MovingPaint::MovingPaint(const Painter& painter, Rect region) noexcept : region_(region) {
    if (!keeps_layers(painter))
        return;
    list_ = painter.draw_list();
    first_ = painter.draw_list()->VtxBuffer.Size;
}

MovingPaint::~MovingPaint() {
    if (list_ == nullptr)
        return;
    const int end = static_cast<const ImDrawList*>(list_)->VtxBuffer.Size;
    MovingSpans& s = moving_spans();
    if (end > first_ && s.count < s.spans.size())
        s.spans[s.count++] = { list_, first_, end, region_ };
}

bool keep_painted(Painter& painter, const PaintMark& mark, Rect inside) {
    if (!keeps_layers(painter))
        return false;
    ImDrawList& list = *painter.draw_list();
    // The spans painted moving since the mark are this part's, kept or not.
    thread_local std::vector<MovingSpan> moving;
    moving.clear();
    {
        MovingSpans& s = moving_spans();
        std::size_t left = 0;
        for (std::size_t i = 0; i < s.count; ++i) {
            if (s.spans[i].list == &list && s.spans[i].first >= mark.vertices && mark.vertices >= 0)
                moving.push_back(s.spans[i]);
            else
                s.spans[left++] = s.spans[i];
        }
        s.count = left;
    }
    std::sort(moving.begin(), moving.end(), [](const MovingSpan& a, const MovingSpan& b) { return a.first < b.first; });
    if (mark.vertices < 0)
        return false;
    if (list._Splitter._Count > 1 || list.VtxBuffer.Size < mark.vertices || list.IdxBuffer.Size < mark.indices)
        return false;
    const ImTextureID atlas = ImGui::GetIO().Fonts->TexID;
    const unsigned offset = list._CmdHeader.VtxOffset;

    // What moves is drawn apart from the picture only while it moves: once
    // it has shown the same for some frames it is kept in the picture again,
    // so that a meter at rest costs nothing drawn over it.
    if (!moving.empty()) {
        std::uint64_t shown = 0;
        for (const MovingSpan& span : moving) {
            const int end = std::min(span.end, list.VtxBuffer.Size);
            if (end > span.first)
                shown = key_mix(shown, hash_bytes(list.VtxBuffer.Data + span.first,
                                                  static_cast<std::size_t>(end - span.first) * sizeof(ImDrawVert)));
        }
        ImGuiStorage* seen = ImGui::GetStateStorage();
        const ImGuiID low_id = ImHashData(&inside, sizeof inside, ImHashStr("kept-part-moving"));
        const ImGuiID high_id = ImHashData(&inside, sizeof inside, low_id);
        const ImGuiID rest_id = ImHashData(&inside, sizeof inside, high_id);
        const auto low_half = static_cast<int>(static_cast<std::uint32_t>(shown));
        const auto high_half = static_cast<int>(static_cast<std::uint32_t>(shown >> 32));
        const bool same = seen->GetInt(low_id, 0) == low_half && seen->GetInt(high_id, 0) == high_half;
        // A part seen for the first time takes what moves as at rest.
        const int before = seen->GetInt(rest_id, -1);
        const int rest = before < 0 ? k_frames_to_rest : same ? std::min(before + 1, k_frames_to_rest) : 0;
        seen->SetInt(low_id, low_half);
        seen->SetInt(high_id, high_half);
        seen->SetInt(rest_id, rest);
        if (rest >= k_frames_to_rest)
            moving.clear();
    }

    // Read out before anything changes: the list stays as painted when the
    // part cannot be kept.
    thread_local PaintedPart part;
    part.commands.clear();
    // Each vertex painted since the mark, whether it lies outside the
    // picture's rectangle (a triangle with its corners inside covers no
    // pixel centre outside it) and whether it moves.
    const int first_vertex = mark.vertices;
    const int vertex_count = list.VtxBuffer.Size - first_vertex;
    // Its triangles name its vertices by the list's own indices, from one
    // vertex offset: more vertices than those can name cannot be kept.
    if (vertex_count > (1 << (8 * sizeof(ImDrawIdx))))
        return false;
    part.flags.assign(static_cast<std::size_t>(vertex_count), 0);
    char* const flags = part.flags.data();
    const ImDrawVert* const painted = list.VtxBuffer.Data + first_vertex;
    for (const MovingSpan& span : moving)
        for (int v = span.first; v < std::min(span.end, list.VtxBuffer.Size); ++v)
            flags[v - first_vertex] = vertex_moving;
    // The unmoving vertices numbered among themselves, so that the key does
    // not change with how many vertices a meter's level took.
    part.rank.resize(static_cast<std::size_t>(vertex_count));
    unsigned* const rank = part.rank.data();
    unsigned unmoving = 0;
    part.flagged.resize(static_cast<std::size_t>(vertex_count) + 1);
    unsigned* const flagged_before = part.flagged.data();
    unsigned flagged = 0;
    // Bounds of its own: the flags written could otherwise be `inside`.
    const float left = inside.min.x;
    const float right = inside.max.x;
    const float top = inside.min.y;
    const float bottom = inside.max.y;
    const auto take = [&](int i, char outside) {
        const char moves = flags[i];
        const auto flag = static_cast<char>(moves | outside);
        flags[i] = flag;
        rank[i] = unmoving;
        unmoving += moves == 0 ? 1u : 0u;
        flagged_before[i] = flagged;
        flagged += flag != 0 ? 1u : 0u;
    };
    // A position that is no number lies outside.
    for (int i = 0; i < vertex_count; ++i) {
        const ImVec2 p = painted[i].pos;
        take(i, static_cast<char>(!(p.x >= left) | !(p.x <= right) | !(p.y >= top) | !(p.y <= bottom)));
    }
    flagged_before[vertex_count] = flagged;
    thread_local std::vector<Reach> reaches;
    reaches.assign(moving.size(), Reach{});
    const auto span_of = [&](unsigned r) {
        const int v = first_vertex + static_cast<int>(r);
        for (std::size_t k = 0; k < moving.size(); ++k)
            if (v >= moving[k].first && v < moving[k].end)
                return k;
        return std::size_t{ 0 };
    };

    const int index_count = list.IdxBuffer.Size - mark.indices;
    part.indices.resize(static_cast<std::size_t>(index_count));
    part.over_at.start(static_cast<std::size_t>(index_count) / 3);
    part.over.start(static_cast<std::size_t>(vertex_count));
    part.over_triangles.start(static_cast<std::size_t>(index_count));
    part.over_place.assign(static_cast<std::size_t>(vertex_count), -1);
    part.border.start(static_cast<std::size_t>(index_count));
    std::size_t written = 0; // the kept triangles' indices, among the unmoving vertices
    bool opened = false;     // a moving span's triangles were drawn
    // Written through locals: the part is the thread's, and each write
    // through it would be read back as if it could have moved.
    ImDrawIdx* const relative = part.indices.data();
    ImDrawVert* const over_out = part.over.items.data();
    unsigned* const over_triangles = part.over_triangles.items.data();
    int* const over_place = part.over_place.data();
    std::size_t over_vertices = 0;
    ImDrawVert* const border_out = part.border.items.data();
    int* const over_at_out = part.over_at.items.data();
    std::size_t over_count = 0;   // places written into `over_triangles`
    std::size_t border_count = 0; // vertices
    // All the open reaches together: a triangle that misses it meets none.
    Reach any;
    std::uint64_t key = 0;
    ImVec2 low{ inside.min.x, inside.min.y };
    ImVec2 high{ inside.max.x, inside.max.y };
    const unsigned lowest = static_cast<unsigned>(mark.vertices) - offset;
    const auto vertex_at = [painted](unsigned r) -> const ImDrawVert& { return painted[r]; };
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        const int end = static_cast<int>(cmd.IdxOffset + cmd.ElemCount);
        if (end <= mark.indices || cmd.ElemCount == 0)
            continue;
        // The atlas, or a texture the context keeps for its life (a meter's
        // scale), whose pixels never change: a picture, such as another
        // part's, may show something else under the same name.
        if (cmd.UserCallback != nullptr || cmd.VtxOffset != offset ||
            (cmd.TextureId != atlas && !painter.ui()->stores_texture(cmd.TextureId)))
            return false;
        const int start = std::max(static_cast<int>(cmd.IdxOffset), mark.indices);
        // Indices taken relative to the part's first vertex, checked to
        // name only vertices painted since the mark.
        const ImDrawIdx* indices = list.IdxBuffer.Data;
        const auto count = static_cast<unsigned>(vertex_count);
        PaintedPart::Command c{ cmd.ClipRect,
                                start,
                                end,
                                static_cast<int>(border_count),
                                0,
                                static_cast<int>(over_count / 3),
                                0,
                                static_cast<int>(over_vertices),
                                cmd.TextureId };
        int still = 0; // the command's triangles not drawn over the picture
        for (int block = start; block + 2 < end;) {
            const int block_end = block + std::min(k_run, (end - block) / 3 * 3);
            // Whole runs only: their fixed length lets the compiler take
            // several indices at once.
            if (!opened && block_end - block == k_run) {
                // Most triangles lie inside the picture, unmoving: a run of
                // them whose vertices span none outside it or moving is
                // taken as it stands, numbered without looking at each.
                const ImDrawIdx* run = indices + block;
                unsigned lo = ~0u;
                unsigned hi = 0;
                for (int k = 0; k < k_run; ++k) {
                    const unsigned v = static_cast<unsigned>(run[k]) - lowest;
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
                if (hi >= count)
                    return false;
                if (flagged_before[hi + 1] == flagged_before[lo]) {
                    // No vertex between moves, so each keeps its distance
                    // from the lowest one's rank.
                    const unsigned shift = lowest + lo - rank[lo];
                    ImDrawIdx* into = relative + written;
                    for (int k = 0; k < k_run; ++k)
                        into[k] = static_cast<ImDrawIdx>(static_cast<unsigned>(run[k]) - shift);
                    written += k_run;
                    still += k_run / 3;
                    block = block_end;
                    continue;
                }
            }
            for (int i = block; i < block_end; i += 3) {
                const unsigned t[3] = { static_cast<unsigned>(indices[i]) - lowest,
                                        static_cast<unsigned>(indices[i + 1]) - lowest,
                                        static_cast<unsigned>(indices[i + 2]) - lowest };
                if (t[0] >= count || t[1] >= count || t[2] >= count)
                    return false;
                const char f0 = flags[t[0]];
                const char f1 = flags[t[1]];
                const char f2 = flags[t[2]];
                if ((f0 | f1 | f2) == 0 && !opened) {
                    // Inside the picture, kept in it: the most of a part.
                    ++still;
                    relative[written] = static_cast<ImDrawIdx>(rank[t[0]]);
                    relative[written + 1] = static_cast<ImDrawIdx>(rank[t[1]]);
                    relative[written + 2] = static_cast<ImDrawIdx>(rank[t[2]]);
                    written += 3;
                    continue;
                }
                bool over = false;
                const bool moves = ((f0 | f1 | f2) & vertex_moving) != 0;
                // Before the first moving triangle, nothing is drawn over the
                // picture.
                if (moves || opened) {
                    const ImDrawVert& a = vertex_at(t[0]);
                    const ImDrawVert& b = vertex_at(t[1]);
                    const ImDrawVert& d = vertex_at(t[2]);
                    const ImVec2 lo{ std::min({ a.pos.x, b.pos.x, d.pos.x }), std::min({ a.pos.y, b.pos.y, d.pos.y }) };
                    const ImVec2 hi{ std::max({ a.pos.x, b.pos.x, d.pos.x }), std::max({ a.pos.y, b.pos.y, d.pos.y }) };
                    if (moves) {
                        // From its first triangle on, a moving span's region
                        // takes in all drawn after it that may reach it.
                        const std::size_t span = span_of((f0 & vertex_moving) != 0 ? t[0]
                                                         : (f1 & vertex_moving) != 0 ? t[1]
                                                                                     : t[2]);
                        Reach& reach = reaches[span];
                        if (!reach.open) {
                            const Rect& region = moving[span].region;
                            reach = { { region.min.x, region.min.y }, { region.max.x, region.max.y }, true };
                            if (!any.open)
                                any = reach;
                            any.take(reach.min, reach.max);
                            opened = true;
                        }
                        reach.take(lo, hi);
                        any.take(lo, hi);
                        over = true;
                    } else if (any.meets(lo, hi)) {
                        for (Reach& reach : reaches)
                            if (reach.meets(lo, hi)) {
                                reach.take(lo, hi);
                                over = true;
                            }
                        if (over)
                            any.take(lo, hi);
                        if (over) {
                            // Unmoving, but shown over the picture: the key
                            // tells it from one kept in the picture.
                            key = key_mix(key, 0x0ae7u);
                            for (int k = 0; k < 3; ++k)
                                key = key_mix(key, rank[t[k]]);
                        }
                    }
                }
                if (over) {
                    over_at_out[over_count / 3] = i;
                    for (int k = 0; k < 3; ++k) {
                        int& place = over_place[t[k]];
                        if (place < 0) {
                            place = static_cast<int>(over_vertices);
                            over_out[over_vertices++] = vertex_at(t[k]);
                        }
                        over_triangles[over_count + static_cast<std::size_t>(k)] = static_cast<unsigned>(place);
                    }
                    over_count += 3;
                    ++c.over_count;
                    continue;
                }
                ++still;
                const unsigned r0 = rank[t[0]];
                const unsigned r1 = rank[t[1]];
                const unsigned r2 = rank[t[2]];
                relative[written++] = static_cast<ImDrawIdx>(r0);
                relative[written++] = static_cast<ImDrawIdx>(r1);
                relative[written++] = static_cast<ImDrawIdx>(r2);
                if (((f0 | f1 | f2) & vertex_outside) == 0)
                    continue;
                for (int k = 0; k < 3; ++k) {
                    const ImDrawVert& v = vertex_at(t[k]);
                    low = { std::min(low.x, v.pos.x), std::min(low.y, v.pos.y) };
                    high = { std::max(high.x, v.pos.x), std::max(high.y, v.pos.y) };
                    border_out[border_count++] = v;
                }
                ++c.count;
            }
            block = block_end;
        }
        part.commands.push_back(c);
        if (still == 0)
            continue;
        for (const float f : { cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w })
            key = key_mix(key, std::bit_cast<std::uint32_t>(f));
        key = key_mix(key, static_cast<std::uint64_t>(still));
        if (cmd.TextureId != atlas)
            key = key_mix(key, reinterpret_cast<std::uintptr_t>(cmd.TextureId));
    }
    part.over.size = over_vertices;
    part.over_triangles.size = over_count;
    part.over_at.size = over_count / 3;
    part.border.size = border_count;
    if (part.commands.empty())
        return false;
    // The triangles themselves name what the part shows: its unmoving
    // vertices and how its indices take them, wherever in the list it was
    // painted.
    const auto hash_of = [](const auto* data, std::size_t count) { return hash_bytes(data, count * sizeof *data); };
    // The unmoving vertices come in runs between the spans painted moving.
    int from = 0;
    for (const MovingSpan& span : moving) {
        const int first = span.first - first_vertex;
        if (first > from)
            key = key_mix(key, hash_of(painted + from, static_cast<std::size_t>(first - from)));
        from = std::max(from, std::min(span.end, list.VtxBuffer.Size) - first_vertex);
    }
    if (vertex_count > from)
        key = key_mix(key, hash_of(painted + from, static_cast<std::size_t>(vertex_count - from)));
    key = key_mix(key, hash_of(part.indices.data(), written));

    // Around the picture, each command's triangles under its clip cut to
    // the bands they may reach; each cut clip must round to its pixels.
    const FrameGeometry g = display_geometry();
    const PixelBox box = scissor_box({ inside.min.x, inside.min.y, inside.max.x, inside.max.y }, g);
    const PixelBox reach{ static_cast<int>(std::floor(low.x * g.scale.x)) - 1,
                          static_cast<int>(std::floor(low.y * g.scale.y)) - 1,
                          static_cast<int>(std::ceil(high.x * g.scale.x)) + 1,
                          static_cast<int>(std::ceil(high.y * g.scale.y)) + 1 };
    const std::array<PixelBox, 4> bands{ PixelBox{ reach.x0, reach.y0, reach.x1, box.y0 },
                                         PixelBox{ reach.x0, box.y1, reach.x1, reach.y1 },
                                         PixelBox{ reach.x0, box.y0, box.x0, box.y1 },
                                         PixelBox{ box.x1, box.y0, reach.x1, box.y1 } };
    for (const PaintedPart::Command& c : part.commands)
        for (const PixelBox& band : c.count > 0 ? bands : std::array<PixelBox, 4>{}) {
            const PixelBox cut = meet(scissor_box(c.clip, g), band);
            if (!cut.empty() && !(scissor_box(clip_of(cut, g), g) == cut))
                return false;
        }

    // A part that changed since the last frame is painted straight: a
    // picture made anew in every frame would cost its painting twice, and
    // the frame would never be found like the last. Kept once
    // it shows the same in two frames running; what moves with the signal
    // is drawn over it and does not count.
    key = key_mix(key, 0x5ea1ed);
    ImGuiStorage* seen = ImGui::GetStateStorage();
    const ImGuiID low_id = ImHashData(&box, sizeof box, ImHashStr("kept-part"));
    const ImGuiID high_id = ImHashData(&box, sizeof box, low_id);
    const auto low_half = static_cast<int>(static_cast<std::uint32_t>(key));
    const auto high_half = static_cast<int>(static_cast<std::uint32_t>(key >> 32));
    const bool steady = seen->GetInt(low_id, 0) == low_half && seen->GetInt(high_id, 0) == high_half;
    seen->SetInt(low_id, low_half);
    seen->SetInt(high_id, high_half);
    if (!steady)
        return false;
    const std::optional<LayerPicture> picture = find_layer(painter, key, inside);
    if (!picture)
        return false;
    if (picture->paint != nullptr) {
        ImDrawList& into = *picture->paint;
        into.Flags = list.Flags;
        for (const PaintedPart::Command& c : part.commands) {
            part.kept.start(static_cast<std::size_t>(c.end - c.start));
            // The triangles not drawn over the picture, which are in order.
            const int* over_at = part.over_at.data() + c.over_first;
            const int* over_end = over_at + c.over_count;
            for (int i = c.start; i + 2 < c.end; i += 3) {
                if (over_at != over_end && *over_at == i) {
                    ++over_at;
                    continue;
                }
                for (int k = 0; k < 3; ++k)
                    part.kept.add(list.VtxBuffer.Data[offset + list.IdxBuffer.Data[i + k]]);
            }
            emit(into, static_cast<int>(part.kept.size / 3),
                 [&](int t, int k) -> const ImDrawVert& { return part.kept[static_cast<std::size_t>(3 * t + k)]; },
                 c.clip, c.texture);
        }
    }
    cut_back(list, mark);
    show_layer(painter, *picture, inside);
    for (const PixelBox& band : bands)
        for (const PaintedPart::Command& c : part.commands) {
            const PixelBox cut = meet(scissor_box(c.clip, g), band);
            if (!cut.empty() && c.count > 0)
                emit(list, c.count, [&](int t, int k) -> const ImDrawVert& { return part.border[c.first + 3 * t + k]; },
                     clip_of(cut, g), c.texture);
        }
    for (std::size_t k = 0; k < part.commands.size(); ++k) {
        const PaintedPart::Command& c = part.commands[k];
        // A command's vertices are those first taken in it, and so on up
        // to where the next one's begin.
        const auto end = k + 1 < part.commands.size() ? static_cast<unsigned>(part.commands[k + 1].over_vertices)
                                                      : static_cast<unsigned>(part.over.size);
        if (c.over_count > 0)
            emit_shared(list, part.over_triangles.data() + 3 * c.over_first, c.over_count, part.over.data(),
                        static_cast<unsigned>(c.over_vertices), end, c.clip, c.texture);
    }
    return true;
}

} // namespace orvella::editors
