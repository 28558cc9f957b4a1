// Reference results for the OKLCh mixing tests from the pinned colorjs.io package: premultiplied
// interpolation in OKLab, then CSS Color 4 gamut mapping into sRGB.
//
// node framework/math/tests/oklch_oracle.mjs CASES_JSON
// CASES_JSON holds [[r1, g1, b1, a1, r2, g2, b2, a2, t], ...]; prints one line "r g b a" per case.
import { readFileSync } from "node:fs";
import Color from "colorjs.io";

const cases = JSON.parse(readFileSync(process.argv[2], "utf8"));
const results = cases.map(([r1, g1, b1, a1, r2, g2, b2, a2, t]) => {
  const from = new Color("srgb", [r1, g1, b1], a1);
  const to = new Color("srgb", [r2, g2, b2], a2);
  const mixed = from.mix(to, t, { space: "oklab", premultiplied: true, outputSpace: "oklch" });
  const mapped = mixed.toGamut({ space: "srgb", method: "css" }).to("srgb");
  return [...mapped.coords.map((c) => Math.min(Math.max(c, 0), 1)), mapped.alpha];
});
process.stdout.write(results.map((c) => c.join(" ") + "\n").join(""));
