/*
 * Copies the three profile fields that stale-plan checks compare into a stamp.
 */
#include "framework/app/view_surface/surface_identity.h"

namespace vesk_app {

ProfileStamp profile_stamp(const SurfaceProfile& profile) {
  return ProfileStamp{profile.identity, profile.digest, profile.revision};
}

}  // namespace vesk_app
