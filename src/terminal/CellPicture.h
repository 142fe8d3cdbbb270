#pragma once

#include <cstdint>
#include <vector>

#include "screen/GraphicsSurface.h"
#include "terminal/TerminalCell.h"

namespace qx {

// The block characters a terminal can show: upper and lower half blocks (every terminal
// font with block elements, the Linux console's included), or also the quadrants, which
// double the detail across.
enum class BlockSet { halves, quadrants };

// The part of the graphics screen at (`sourceX`, `sourceY`), `sourceWidth` x `sourceHeight`
// pixels, in `columns` x `rows` character cells, row by row. Each cell shows two or four
// blocks (BlockSet) in two colours. Where pixels of different layers share a block, the
// layer that matters most decides its colour (PixelLayer); within a layer the most frequent
// colour, the higher number on a tie. Where blocks of more than two colours share a cell, the
// two that matter most are kept.
//
// Node labels (`labels`, may be nullptr) are written as their digits in white, from the cell
// of the first digit, or the next one where that cell holds the node itself.
//
// Every truck marker that can be seen in the picture stays visible in its own colour: a
// marker whose colour did not survive in any cell it covers is drawn into the nearest cell
// that no other marker needs, at most `markerReach` cells away.
std::vector<TerminalCell> cellPicture(
    const GraphicsSurface::Picture& picture, const GraphicsSurface::Layers& layers, int sourceX,
    int sourceY, int sourceWidth, int sourceHeight, int columns, int rows, BlockSet blocks,
    const std::vector<GraphicsSurface::LabelNote>* labels = nullptr);
inline constexpr int markerReach = 3;

// The block character whose lit quarters are `mask` (bit 0 top left, 1 top right, 2 bottom
// left, 3 bottom right): a blank for none, U+2588 for all.
char32_t quadrantCharacter(unsigned mask);

// Whether `cell` shows colour `colour` anywhere: in its lit part or its unlit part.
bool cellShowsColour(const TerminalCell& cell, int colour);

}  // namespace qx
