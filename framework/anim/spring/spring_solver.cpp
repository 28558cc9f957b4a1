/*
 * Maps a set-up error to its fixed kind number; the numbers are spelled out instead of taken from
 * the variant's index, so MissingNodeEntity gives 4 although it is alternative 3.
 */
#include "framework/anim/spring/spring_solver.h"

#include "framework/base/overloaded.h"

namespace vesk_anim::spring {

std::uint32_t setup_error_kind(const SpringSetupError& error) {
  return std::visit(vesk::Overloaded{
                        [](const JointOutOfRange&) { return 0u; },
                        [](const NotDescendant&) { return 1u; },
                        [](const ChainTooShort&) { return 2u; },
                        [](const MissingNodeEntity&) { return 4u; },
                        [](const TooManyJoints&) { return 5u; },
                    },
                    error);
}

}  // namespace vesk_anim::spring
