// A module with a thread-local of its own, reached through __tls_get_addr:
// loaded with dlopen, its block in each thread comes from malloc.
extern "C" {
__attribute__((tls_model("global-dynamic"))) thread_local char orvella_tls_bytes[24];

char* orvella_tls_touch() {
    orvella_tls_bytes[0] = 1;
    return orvella_tls_bytes;
}
}
