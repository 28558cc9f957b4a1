// Reference values for the CPU noise tests from the pinned fastnoise-lite package (in f64, so
// tests compare within a tolerance).
//
// node framework/random/tests/noise_oracle.mjs CASES_JSON
// CASES_JSON: [{ "op": "noise" | "warp", "settings": {...}, "points": [[x, y] or [x, y, z], ...] }, ...]
// Prints, per case, one line per point: the noise value, or the warped coordinates.
import { readFileSync } from "node:fs";
import { join } from "node:path";

// The package does not export its vector classes, which its warp calls require; load its source
// with one more export line.
const file = join(process.cwd(), "node_modules", "fastnoise-lite", "FastNoiseLite.js");
const source = readFileSync(file, "utf8") + "\nexport { Vector2, Vector3 };\n";
const module = await import("data:text/javascript;base64," + Buffer.from(source).toString("base64"));
const FastNoiseLite = module.default;
const { Vector2, Vector3 } = module;

const cases = JSON.parse(readFileSync(process.argv[2], "utf8"));
const lines = [];
for (const c of cases) {
  const s = c.settings;
  const noise = new FastNoiseLite(s.seed);
  noise.SetFrequency(s.frequency);
  if (s.noiseType) noise.SetNoiseType(s.noiseType);
  if (s.rotation) noise.SetRotationType3D(s.rotation);
  noise.SetFractalType(s.fractalType ?? "None");
  noise.SetFractalOctaves(s.octaves ?? 3);
  noise.SetFractalLacunarity(s.lacunarity ?? 2);
  noise.SetFractalGain(s.gain ?? 0.5);
  noise.SetFractalWeightedStrength(s.weightedStrength ?? 0);
  noise.SetFractalPingPongStrength(s.pingPongStrength ?? 2);
  if (s.cellularDistance) noise.SetCellularDistanceFunction(s.cellularDistance);
  if (s.cellularReturn) noise.SetCellularReturnType(s.cellularReturn);
  noise.SetCellularJitter(s.cellularJitter ?? 1);
  if (s.warpType) noise.SetDomainWarpType(s.warpType);
  noise.SetDomainWarpAmp(s.warpAmp ?? 1);
  for (const p of c.points) {
    if (c.op === "noise") {
      lines.push(String(p.length === 2 ? noise.GetNoise(p[0], p[1]) : noise.GetNoise(p[0], p[1], p[2])));
    } else {
      const v = p.length === 2 ? new Vector2(p[0], p[1]) : new Vector3(p[0], p[1], p[2]);
      noise.DomainWrap(v);
      lines.push(p.length === 2 ? `${v.x} ${v.y}` : `${v.x} ${v.y} ${v.z}`);
    }
  }
}
process.stdout.write(lines.join("\n") + "\n");
