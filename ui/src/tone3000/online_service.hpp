#pragma once
/** Where the online capture service is reached: the API base address and
    the OAuth client identifier, both settings of the build that a test may
    point elsewhere, and the sign-in's local port.  [any] */

#include <optional>
#include <string>

namespace orvella::ui {

/** The service's API base address ("https://…/api/v1", no trailing "/");
    empty when the build names no service.  [any] */
std::string online_api_base();
/** Points the API base at another address for the rest of the process (a
    test's local server); none goes back to the build's.  [any] */
void override_online_api_base(std::optional<std::string> address);

/** The OAuth client identifier of this program at the service.  [any] */
std::string online_client_id();
void override_online_client_id(std::optional<std::string> id);

/** The local port the sign-in listens on for the browser's answer.  [any] */
int sign_in_port();
void override_sign_in_port(std::optional<int> port);

} // namespace orvella::ui
