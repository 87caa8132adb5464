#pragma once
// A user at the private X server of a window test: finds the program's
// window, reads its title and pixels, and moves, clicks, drags, turns the
// wheel and presses keys through the server's test extension, as a mouse
// and a keyboard would.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

struct _XDisplay;
struct xcb_connection_t;

namespace orvella::app::testing {

class XUser {
public:
    /** On the current DISPLAY; check `ready()`. */
    XUser();
    ~XUser();
    XUser(const XUser&) = delete;
    XUser& operator=(const XUser&) = delete;

    bool ready() const noexcept;
    /** Waits up to `limit_ms` for a shown window of the class and takes it. */
    bool wait_for_window(const char* window_class, int limit_ms);
    /** Waits up to `limit_ms` until the window's title is `title`. */
    bool wait_for_title(const std::string& title, int limit_ms);
    std::string title() const;
    int width() const;
    int height() const;

    /** The window's pixels as RGB rows, top row first. */
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgb;
        std::array<std::uint8_t, 3> at(int x, int y) const {
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)) *
                                  3;
            return { rgb[i], rgb[i + 1], rgb[i + 2] };
        }
    };
    Picture picture() const;

    // Positions are in the window's own points, from its top-left corner.
    void move_to(int x, int y);
    void click(int x, int y);
    /** Press at `from`, move there in `steps` steps, release. */
    void drag(int from_x, int from_y, int to_x, int to_y, int steps);
    /** `clicks` turns of the wheel at (x, y), towards the user when `down`. */
    void wheel(int x, int y, bool down, int clicks);
    /** A press and release of the key with this X key symbol. */
    void tap(unsigned long keysym);
    /** The same with the keys of `held` (modifiers: Control_L, Alt_L, ...)
        pressed first and let go of after, in the reverse order. */
    void chord(std::initializer_list<unsigned long> held, unsigned long keysym);
    /** Looks every 50 ms, up to `limit_ms`, until `done` holds; whether it
        did. */
    static bool wait_until(const std::function<bool()>& done, int limit_ms = 20000);
    /** The window's pixels once two looks 100 ms apart find them the same
        (what the input did drawn and nothing moving), or the last look
        after `limit_ms`. */
    Picture still_picture(int limit_ms = 10000) const;

private:
    void button(unsigned char which, bool down);

    _XDisplay* display_ = nullptr;
    xcb_connection_t* connection_ = nullptr;
    unsigned long window_ = 0;
};

} // namespace orvella::app::testing
