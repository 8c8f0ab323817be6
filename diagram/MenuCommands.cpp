#include "diagram/MenuCommands.h"

#include <map>

namespace {

std::map<QString, TMenuCommandHandler> &MenuCommandHandlers() {
  static std::map<QString, TMenuCommandHandler> handlers;
  return handlers;
}

} // namespace

void RegisterMenuCommand(const QString &command, TMenuCommandHandler handler) {
  if (handler)
    MenuCommandHandlers()[command] = std::move(handler);
  else
    MenuCommandHandlers().erase(command);
}

TMenuCommandHandler FindMenuCommand(const QString &command) {
  const auto it = MenuCommandHandlers().find(command);
  return it == MenuCommandHandlers().end() ? TMenuCommandHandler() : it->second;
}
