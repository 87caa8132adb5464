#include "orvella/ui/frame/app.hpp"

namespace orvella::ui {

void App::run_action(editors::Ui&, Action) {}

} // namespace orvella::ui
