#pragma once
/** The lilv functions the LV2 host calls, as a table resolved at run time.

    lilv is never linked: the program opens it on first use, so that it
    starts and runs without it and only LV2 plug-ins become unavailable. The
    types lilv hands out are opaque here except the instance record, whose
    first two fields (the plug-in's descriptor and handle) the host reads to
    call the plug-in directly.  [any, under the LV2 host lock] */

#include <lv2/core/lv2.h>

#include <cstdint>

namespace orvella::plugins::lilv {

struct World;
struct Node;
struct Plugins;
struct Plugin;
struct PluginClass;
struct Port;
struct Uis;
struct Ui;
struct Iter;

/** lilv's instance record, laid out as the library lays it out. */
struct Instance {
    const LV2_Descriptor* lv2_descriptor;
    LV2_Handle lv2_handle;
    void* pimpl;
};

/** Every function, in the order they are resolved. */
struct Api {
    World* (*world_new)();
    void (*world_load_all)(World*);
    void (*world_load_bundle)(World*, const Node*);
    Node* (*new_uri)(World*, const char*);
    Node* (*new_file_uri)(World*, const char*, const char*);
    void (*node_free)(Node*);
    const char* (*node_as_uri)(const Node*);
    const char* (*node_as_string)(const Node*);
    const Plugins* (*world_get_all_plugins)(const World*);
    Iter* (*plugins_begin)(const Plugins*);
    const Plugin* (*plugins_get)(const Plugins*, Iter*);
    Iter* (*plugins_next)(const Plugins*, Iter*);
    bool (*plugins_is_end)(const Plugins*, Iter*);
    const Plugin* (*plugins_get_by_uri)(const Plugins*, const Node*);
    const Node* (*plugin_get_uri)(const Plugin*);
    const Node* (*plugin_get_bundle_uri)(const Plugin*);
    Node* (*plugin_get_name)(const Plugin*);
    Node* (*plugin_get_author_name)(const Plugin*);
    const PluginClass* (*plugin_get_class)(const Plugin*);
    const Node* (*plugin_class_get_label)(const PluginClass*);
    std::uint32_t (*plugin_get_num_ports)(const Plugin*);
    const Port* (*plugin_get_port_by_index)(const Plugin*, std::uint32_t);
    void (*plugin_get_port_ranges_float)(const Plugin*, float*, float*, float*);
    bool (*port_is_a)(const Plugin*, const Port*, const Node*);
    bool (*port_has_property)(const Plugin*, const Port*, const Node*);
    Node* (*port_get_name)(const Plugin*, const Port*);
    bool (*port_supports_event)(const Plugin*, const Port*, const Node*);
    Instance* (*plugin_instantiate)(const Plugin*, double, const LV2_Feature* const*);
    void (*instance_free)(Instance*);
    char* (*file_uri_parse)(const char*, char**);
    void (*free)(void*);
    Uis* (*plugin_get_uis)(const Plugin*);
    void (*uis_free)(Uis*);
    Iter* (*uis_begin)(const Uis*);
    const Ui* (*uis_get)(const Uis*, Iter*);
    Iter* (*uis_next)(const Uis*, Iter*);
    bool (*uis_is_end)(const Uis*, Iter*);
    const Node* (*ui_get_uri)(const Ui*);
    bool (*ui_is_a)(const Ui*, const Node*);
    const Node* (*ui_get_bundle_uri)(const Ui*);
    const Node* (*ui_get_binary_uri)(const Ui*);
    int (*world_load_resource)(World*, const Node*);
    void (*world_free)(World*);
    int (*world_unload_bundle)(World*, const Node*);
};

} // namespace orvella::plugins::lilv
