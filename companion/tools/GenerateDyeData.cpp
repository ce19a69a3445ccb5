// Writes the dye colour data this toolkit ships, all computed from plugin/display/DyeReference.cpp:
//   generate_dye_data START_TABLE [PALETTE_FOLDER]
// START_TABLE is the dye colour table's start file (the tree keeps it as plugin/display/data/DCSStart.XML;
// the plugin and the companion copy it into their Dat/ folders). PALETTE_FOLDER, when given, receives one
// bitmap per dye palette, named by the palette's id in hexadecimal ("04000C00.bmp"), as the companion's
// "Import Palettes" button reads them from its "ColorTablePalettes" folder; the companion's template database
// holds the same palettes already. The output is the same on every run.
//
// After changing the dye table: build, then
//   build/default/companion/generate_dye_data plugin/display/data/DCSStart.XML
#include <cstdio>
#include <filesystem>
#include <string>

#include "companion/core/DMSupportDCS.h"
#include "companion/core/PaletteBitmap.h"
#include "plugin/display/DyeReference.h"
#include "shared/TextHelpers.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: generate_dye_data START_TABLE [PALETTE_FOLDER]\n");
        return 2;
    }
    if (!shared::WriteTextToFile(argv[1], plimo::ReferenceDyeTableXml())) {
        std::fprintf(stderr, "generate_dye_data: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc == 3) {
        const std::filesystem::path folder(argv[2]);
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        for (const auto& dye : plimo::ReferenceDyes()) {
            const std::string bmp = lodemere::ReferencePaletteBitmap(dye).ToBmp();
            const auto file = folder / (plimo::HexDigits(static_cast<uint64_t>(lodemere::PaletteId(dye.palette)), 8) + ".bmp");
            if (!shared::WriteTextToFile(file.string(), bmp)) {
                std::fprintf(stderr, "generate_dye_data: cannot write %s\n", file.string().c_str());
                return 1;
            }
        }
    }
    return 0;
}
