/*
 * Forwards an action to `dispatch`, passing the interface as a pointer.
 */
#include "orvella/ui/frame/app.hpp"

namespace orvella::ui {

void App::run_action(editors::Ui& ui, Action action) { dispatch(&ui, action); }

void App::dispatch(editors::Ui*, Action) {}

} // namespace orvella::ui
