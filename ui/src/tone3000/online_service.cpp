/*
 * Hands out the three settings that reach the service, each an override if one is set and the
 * build's value otherwise. The getters return copies made under one shared lock, so a worker can
 * read a setting while another thread replaces it.
 */
#include "tone3000/online_service.hpp"

#include <mutex>

namespace orvella::ui {
namespace {

#ifndef ORVELLA_TONE3000_API_BASE
#define ORVELLA_TONE3000_API_BASE ""
#endif
#ifndef ORVELLA_TONE3000_CLIENT_ID
#define ORVELLA_TONE3000_CLIENT_ID ""
#endif

constexpr int k_sign_in_port = 47803;

// Guards the three overrides below. Each call locks separately, so two settings read in turn may
// straddle a change.
std::mutex g_lock;
std::optional<std::string> g_api_base;
std::optional<std::string> g_client_id;
std::optional<int> g_port;

} // namespace

std::string online_api_base() {
    std::lock_guard hold(g_lock);
    return g_api_base ? *g_api_base : std::string(ORVELLA_TONE3000_API_BASE);
}

void override_online_api_base(std::optional<std::string> address) {
    std::lock_guard hold(g_lock);
    g_api_base = std::move(address);
}

std::string online_client_id() {
    std::lock_guard hold(g_lock);
    return g_client_id ? *g_client_id : std::string(ORVELLA_TONE3000_CLIENT_ID);
}

void override_online_client_id(std::optional<std::string> id) {
    std::lock_guard hold(g_lock);
    g_client_id = std::move(id);
}

int sign_in_port() {
    std::lock_guard hold(g_lock);
    return g_port ? *g_port : k_sign_in_port;
}

void override_sign_in_port(std::optional<int> port) {
    std::lock_guard hold(g_lock);
    g_port = port;
}

} // namespace orvella::ui
