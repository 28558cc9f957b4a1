// What the table generators share: the repository root, the pinned npm packages installed into
// node_modules/ by scripts/setup.sh, and writing a generated file in one step.
import { readFileSync, writeFileSync, renameSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export const root = join(dirname(fileURLToPath(import.meta.url)), "..");

export const packageText = (name, file) => readFileSync(join(root, "node_modules", name, file), "utf8");

// The installed version of `name`, refusing one that is not the version package-lock.json pins,
// so that a table is never written from other data than the lock promises.
export function pinnedVersion(name) {
  const lock = JSON.parse(readFileSync(join(root, "package-lock.json"), "utf8"));
  const entry = lock.packages[`node_modules/${name}`];
  const installed = JSON.parse(packageText(name, "package.json")).version;
  if (!entry || entry.version !== installed) {
    throw new Error(`${name}: installed ${installed} is not the pinned ${entry && entry.version}; run scripts/setup.sh`);
  }
  return installed;
}

// Writes `text` to `path` through a ".tmp" sibling, so a failed run never leaves half a table.
export function writeAtomically(path, text) {
  writeFileSync(path + ".tmp", text);
  renameSync(path + ".tmp", path);
}
