#pragma once
/** The plug-in host child: the body of the program's hidden `plugin-host`
    mode. It hosts one plug-in in this process so that a plug-in that
    crashes or hangs takes only the child down. Requests come as lines on
    standard input, one answer line (behind the answer marker) goes to
    standard output for each request understood, and while the plug-in is
    activated a "plugin audio" thread serves the shared-memory audio
    exchange. Between requests the plug-in is polled every 10 ms so that its
    editor and notices keep going. Log records go to standard error only.
    [main thread of the child] */

namespace orvella::plugins {

/** Returns when standard input has ended (or an answer could not be
    written) and the plug-in has been stopped and destroyed. A plug-in that
    hangs while being stopped ends the process with status 0 three seconds
    after the shutdown began. */
void plugin_host_main();

} // namespace orvella::plugins
