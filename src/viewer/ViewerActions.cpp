#include "viewer/ViewerActions.h"

namespace qx {

bool isViewerInput(const ViewerInput& input, std::string_view key) {
  using Kind = ViewerInput::Kind;
  switch (input.kind) {
    case Kind::named:
      return key == keyText(input.key);
    case Kind::character:
      return key.size() == 1 && key[0] == input.character;
    case Kind::letter:
      return key.size() == 1 && (key[0] == input.character ||
                                 key[0] == static_cast<char>(input.character - 'a' + 'A'));
    case Kind::digit:
      return key.size() == 1 && key[0] >= '0' && key[0] <= '9';
    case Kind::none:
    case Kind::click:
    case Kind::wheel:
    case Kind::drag:
      return false;
  }
  return false;
}

ViewerAction viewerKeyAction(std::string_view key) {
  for (const ViewerKeyHelp& row : viewerKeys) {
    for (const ViewerInput& input : row.inputs) {
      if (isViewerInput(input, key)) return input.action;
    }
  }
  return ViewerAction::none;
}

ViewerAction viewerGestureAction(ViewerInput::Kind gesture) {
  using Kind = ViewerInput::Kind;
  if (gesture != Kind::click && gesture != Kind::wheel && gesture != Kind::drag) {
    return ViewerAction::none;
  }
  for (const ViewerKeyHelp& row : viewerKeys) {
    for (const ViewerInput& input : row.inputs) {
      if (input.kind == gesture) return input.action;
    }
  }
  return ViewerAction::none;
}

}  // namespace qx
