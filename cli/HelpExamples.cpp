/*
 * Returns the block of examples that ends a --help text. Each known command word has its own fixed
 * block. Any other word, "tessary" included, gets the general block, which holds one example per
 * command and the exit codes. The function keeps no state; its result depends only on the word.
 */
#include "HelpExamples.h"

// The comparison is exact and case-sensitive, so "Sheet" gets the general block.
std::string CommandExamples(const std::string& Command) {
  // Each example line pairs a command with a description placed by spaces inside the literal. When
  // the command is too long, the description moves to its own line, indented to the same column.
  // Editing a command therefore means re-padding its line by hand.
  if (Command == "sheet")
    return "Examples:\n"
           "  tessary sheet walk.gif                       walk.png beside it, 3 columns\n"
           "  tessary sheet walk.gif -c 4 -o sheets/walk.png --data\n"
           "                                               plus sheets/walk.json (Aseprite json-array)\n"
           "  tessary sheet *.gif -o sheets/ -j 2 --force  a batch, two at a time, replacing old sheets\n"
           "  tessary sheet walk.gif --frames 0-3,6 --spacing 2 --margin 4\n"
           "  tessary sheet walk.gif -c auto --trim --data  most nearly square grid, shared empty border cut\n"
           "  tessary sheet big.gif --max-size 4096 --pot   no side over 4096: big-0.png, big-1.png, ...\n"
           "  tessary sheet walk.gif --sheet-type packed --merge-duplicates --extrude 1 --data\n"
           "                                               frames trimmed and packed, repeats stored once\n"
           "  tessary sheet pixels.gif --scale 4 --rows 1   nearest-neighbour enlargement, one strip\n"
           "  tessary sheet big.gif --compression fast     much quicker, a few per cent larger\n"
           "  tessary sheet walk.gif --color-mode rgba     32-bit RGBA even when a palette would hold it\n"
           "  tessary sheet walk.gif --data-format json-hash   walk.json with frames keyed by name\n"
           "  tessary sheet walk.gif --data-format godot       walk.tres, a Godot 4 SpriteFrames resource\n"
           "  tessary sheet walk.gif --data-format css --html  walk.css plays the sheet, walk.html shows it\n"
           "  tessary sheet walk.gif --data-format phaser   walk.json (a multi-atlas) and walk.anims.json\n"
           "  tessary sheet walk.gif --data-format pixi --max-size 256   walk.json, walk-1.json, ... for Assets.load\n"
           "  tessary sheet walk.gif --data-format pixi --filename-format \"{title}_{frame000}\"\n"
           "                                               frames named walk_000, walk_001, ...\n"
           "  tessary sheet walk.gif --frames 5,0-2 --data   plays frames 5, 0, 1, 2\n"
           "  tessary sheet cut.gif --strict               fail instead of warning about a frame cut short\n"
           "  tessary sheet walk.gif --compose library     the imaging library's GIF rules, not a browser's\n"
           "  tessary sheet - -o - < walk.gif > walk.png   standard input to standard output\n"
           "  tessary sheet -- -odd-name.gif               a file whose name starts with \"-\"\n";
  // The first example's description shows animations taking the names of the input files; the
  // second gives name=file pairs instead.
  if (Command == "atlas")
    return "Examples:\n"
           "  tessary atlas idle.gif walk.gif jump.png -o hero.png --data\n"
           "                                               hero.png and hero.json: animations idle, walk, jump\n"
           "  tessary atlas stand=idle.gif run=walk.gif -o hero.png --data-format pixi --max-size 1024\n"
           "  tessary atlas idle.gif walk.gif -o hero.png --sheet-type grid --data-format godot\n";
  // The --max-pixels example is the way through the size refusal that the info command reports for
  // a large canvas.
  if (Command == "info")
    return "Examples:\n"
           "  tessary info walk.gif\n"
           "  tessary info walk.gif --json\n"
           "  tessary info walk.gif --check-frames           decode every frame, naming broken ones\n"
           "  tessary info cut.gif --strict                 exit 1 when a frame is cut short or dropped\n"
           "  tessary info huge.gif --max-pixels 500000000   a trusted file larger than the default limit\n";
  // The --force example matches the replacement done in TFrameFolder::Finish, which also removes
  // earlier frames numbered beyond the new count.
  if (Command == "frames")
    return "Examples:\n"
           "  tessary frames walk.gif -o frames/           frames/walk_000.png, walk_001.png, ...\n"
           "  tessary frames walk.gif -o frames/ --force   replaces the frames of an earlier run\n"
           "  tessary frames walk.gif -o frames/ --compose library   composed by the library's rules\n";
  // This block ends with prose on delays, loop counts and GIF colour limits rather than an
  // example, so its last lines are not in the two-column layout.
  if (Command == "animate")
    return "Examples:\n"
           "  tessary animate walk.json -o walk.gif        the sheet's animation as a GIF again\n"
           "  tessary animate walk.json -o walk.webp       an animated lossless WebP, every pixel kept\n"
           "  tessary animate hero.json -o hero.png        an atlas: hero-idle.png, hero-walk.png, ... (APNG)\n"
           "  tessary animate hero.json --animation walk -o walk.gif   one animation of an atlas\n"
           "Delays and the loop count come from the data (plays endlessly when it says nothing; frames without\n"
           "a duration show 100 ms); trimmed frames are put back at their place in the full frame. GIF keeps\n"
           "every pixel when each frame has at most 256 colours and no partly transparent pixel, and warns\n"
           "when it reduced them.\n";
  // The exit codes in its last line must stay equal to ExitAllConverted, ExitSomeFailed and
  // ExitUsageError declared in CommandLine.h.
  return "Examples:\n"
         "  tessary sheet walk.gif -c 4 --data\n"
         "  tessary info walk.gif\n"
         "  tessary frames walk.gif -o frames/\n"
         "  tessary animate walk.json -o walk.gif\n"
         "  tessary help sheet\n"
         "Exit codes: 0 all converted, 1 some failed, 2 usage error.\n";
}
