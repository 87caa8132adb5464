#pragma once
/** The services the App reaches beyond the project: the audio stream
    (`AudioHost`, kept in the document room so that the windows drawing its
    settings reach it too) and the native file dialogs (whose interface the
    dialogs room keeps). Small interfaces so that a test, a window and a
    later back-end each give their own; the App holds them shared and calls
    them on the interface thread only.  [ui] */

#include "orvella/ui/dialogs/file_dialogs.hpp"
#include "orvella/ui/document/audio_host.hpp"
