// Start-up and shutdown of the imaging core. Every module's one-time work runs from here in a
// fixed order, so nothing depends on the order in which static initialisers of files run.
#pragma once

// Runs each module's start-up once; later calls do nothing until FreeImaging.
void InitImaging();
// Runs the modules' shutdown in reverse order and releases everything InitImaging built.
void FreeImaging();

// Module hooks, in start-up order.
void InitResampling();          // resampling filter tables
void RegisterCanvasClasses();   // the fast ARGB32 canvas joins the canvas registry
void RegisterPngFileFormat();   // PNG handler (first in the handler list)
void InitIOTables();            // file, stream and memory I/O tables
void RegisterGifFileFormat();   // GIF handler
void RegisterWebPFileFormat();  // WebP handler
void InitFileFormatFramework(); // handler list and shared metadata store, if no codec made them
// Shutdown hooks.
void FreeFileFormatFramework(); // destroys handlers, their list and the metadata store
void FreeCanvasClasses();
void FreeResampling();
