#include "contract/call_lanes.hpp"

#include <utility>

namespace nubo {

void CallLanes::submit(Lane lane, std::function<void()> work) {
  (lane == Lane::Beside ? beside_ : ordered_).spawn(std::move(work));
}

void submit_command(CallLanes& lanes, Dispatcher& dispatcher, std::string name, Json arguments, Responder respond) {
  const Lane lane = dispatcher.lane_of(name);
  lanes.submit(lane, [&dispatcher, name = std::move(name), arguments = std::move(arguments),
                      respond = std::move(respond)]() mutable {
    if (!dispatcher.dispatch(name, std::move(arguments), respond)) respond(Reply{false, command_not_found_text(name)});
  });
}

}  // namespace nubo
