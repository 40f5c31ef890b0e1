#!/usr/bin/env node
// Builds the offline base map (resources/basemap/) from Natural Earth as packaged by the npm
// package "world-atlas" (TopoJSON, 110m and 50m). See tools/refdata/README-basemap.md.
//
//   npm install --prefix /tmp/basemap-src world-atlas@2.0.2 topojson-client@3.1.0
//   node tools/refdata/basemap.mjs --sources /tmp/basemap-src --out resources/basemap
//
// Output, per level of detail ("110m", "50m"): basemap-<lod>.kvb, a little-endian binary file
// read by platform::BaseMapData:
//
//   header   "KVBM"  u32 version (1)  u32 layer count
//   layer    u32 kind (0 land, 1 coastline, 2 border)  u32 item count
//   item     f32 minX minY maxX maxY  u32 ring count
//   ring     u32 point count, then point count x (f32 x, f32 y)
//
// Points are Web Mercator positions on a unit world (x east from the antimeridian, y south from
// the top edge at 85.0511 N), so the reader only scales them. Land is cut into 10 by 10 degree
// cells (each item is one cell's rings, filled even-odd) so a view draws only the cells it sees;
// coastlines and borders are cut into runs of at most 256 points with their bounding boxes.
// Also writes labels.json: country names at the centre of each country's largest part, with
// that part's area in square degrees (small countries are labelled only when zoomed in).

import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';

const args = process.argv.slice(2);
const arg = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const sources = arg('--sources', '/tmp/basemap-src');
const out = arg('--out', 'resources/basemap');

const require = createRequire(path.join(path.resolve(sources), 'node_modules', 'x.js'));
const topojson = require('topojson-client');
const atlasDir = path.dirname(require.resolve('world-atlas/package.json'));
const readTopo = (name) => JSON.parse(fs.readFileSync(path.join(atlasDir, name), 'utf8'));

const MAX_LAT = 85.05112877980659;
const CELL_DEG = 10;
const RUN_POINTS = 256;

function project([lon, lat]) {
    const la = Math.max(-MAX_LAT, Math.min(MAX_LAT, lat));
    const s = Math.sin((la * Math.PI) / 180);
    const x = (lon + 180) / 360;
    const y = 0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI);
    return [Math.max(0, Math.min(1, x)), Math.max(0, Math.min(1, y))];
}

// Sutherland-Hodgman clip of one closed ring (lon/lat) against a lon/lat box. Fine for filling:
// the edges it leaves along the box sides have no area and are never stroked.
function clipRing(ring, x0, y0, x1, y1) {
    let pts = ring;
    const edges = [
        [(p) => p[0] >= x0, (a, b) => [x0, a[1] + ((b[1] - a[1]) * (x0 - a[0])) / (b[0] - a[0])]],
        [(p) => p[0] <= x1, (a, b) => [x1, a[1] + ((b[1] - a[1]) * (x1 - a[0])) / (b[0] - a[0])]],
        [(p) => p[1] >= y0, (a, b) => [a[0] + ((b[0] - a[0]) * (y0 - a[1])) / (b[1] - a[1]), y0]],
        [(p) => p[1] <= y1, (a, b) => [a[0] + ((b[0] - a[0]) * (y1 - a[1])) / (b[1] - a[1]), y1]],
    ];
    for (const [inside, cut] of edges) {
        if (pts.length === 0) break;
        const next = [];
        for (let i = 0; i < pts.length; i++) {
            const cur = pts[i];
            const prev = pts[(i + pts.length - 1) % pts.length];
            const ci = inside(cur);
            const pi = inside(prev);
            if (ci) {
                if (!pi) next.push(cut(prev, cur));
                next.push(cur);
            } else if (pi) {
                next.push(cut(prev, cur));
            }
        }
        pts = next;
    }
    return pts;
}

function bbox(points) {
    let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
    for (const [x, y] of points) {
        minX = Math.min(minX, x); minY = Math.min(minY, y);
        maxX = Math.max(maxX, x); maxY = Math.max(maxY, y);
    }
    return [minX, minY, maxX, maxY];
}

// Drops consecutive points that land on the same spot at the file's float precision.
function dedupe(points) {
    const outPts = [];
    for (const p of points) {
        const last = outPts[outPts.length - 1];
        if (!last || Math.fround(last[0]) !== Math.fround(p[0]) || Math.fround(last[1]) !== Math.fround(p[1]))
            outPts.push(p);
    }
    return outPts;
}

// Brings a ring's longitudes into one continuous run (no step of more than 180 degrees), so a
// ring that crosses the antimeridian is not drawn the long way round the world. Rings around a
// pole (Antarctica), whose longitudes do not come back to the start, are left as they are.
function unwrapRing(ring) {
    const out = [ring[0].slice()];
    for (let i = 1; i < ring.length; i++) {
        const prev = out[i - 1][0];
        let lon = ring[i][0];
        while (lon - prev > 180) lon -= 360;
        while (lon - prev < -180) lon += 360;
        out.push([lon, ring[i][1]]);
    }
    const drift = out[out.length - 1][0] - out[0][0];
    return Math.abs(drift) > 1e-9 ? ring : out;
}

function landCells(landGeo) {
    const rings = [];
    for (const f of landGeo.features ?? [landGeo]) {
        const g = f.geometry ?? f;
        const polys = g.type === 'Polygon' ? [g.coordinates] : g.coordinates;
        for (const poly of polys) {
            for (const ring of poly) {
                const r = unwrapRing(ring);
                rings.push({ ring: r, box: bbox(r) });
            }
        }
    }
    // Cells over three worlds' width, so unwrapped rings are cut too; each part is moved back
    // into [-180, 180] and joins the cell it lands in.
    const cells = new Map();
    for (let lon = -540; lon < 540; lon += CELL_DEG) {
        const shift = Math.floor((lon + 180) / 360) * 360;
        for (let lat = -90; lat < 90; lat += CELL_DEG) {
            const x0 = lon, x1 = lon + CELL_DEG, y0 = lat, y1 = lat + CELL_DEG;
            for (const { ring, box } of rings) {
                if (box[2] < x0 || box[0] > x1 || box[3] < y0 || box[1] > y1) continue;
                const clipped = clipRing(ring.slice(0, -1), x0, y0, x1, y1);
                const projected = dedupe(clipped.map(([x, y]) => project([x - shift, y])));
                if (projected.length < 3) continue;
                const key = `${lon - shift},${lat}`;
                if (!cells.has(key)) cells.set(key, []);
                cells.get(key).push(projected);
            }
        }
    }
    const items = [];
    const keys = [...cells.keys()].sort((a, b) => {
        const [ax, ay] = a.split(',').map(Number), [bx, by] = b.split(',').map(Number);
        return ax - bx || ay - by;
    });
    for (const key of keys) {
        const cellRings = cells.get(key);
        items.push({ box: bbox(cellRings.flat()), rings: cellRings });
    }
    return items;
}

// Splits lines into runs of at most RUN_POINTS points, leaving out the artificial edges of the
// data: runs along the antimeridian cut, segments that jump across it (from 180 to -180) and
// runs along the bottom of Antarctica.
function lineRuns(multiLine) {
    const items = [];
    const artificial = (a, b) =>
        (Math.abs(a[0]) >= 179.99 && Math.abs(b[0]) >= 179.99) || Math.abs(a[0] - b[0]) > 180 ||
        (a[1] <= -84.9 && b[1] <= -84.9);
    for (const line of multiLine.coordinates) {
        let run = [];
        const flush = () => {
            const projected = dedupe(run.map(project));
            if (projected.length >= 2) items.push({ box: bbox(projected), rings: [projected] });
            run = [];
        };
        for (let i = 0; i < line.length; i++) {
            if (i > 0 && artificial(line[i - 1], line[i])) {
                flush();
            }
            run.push(line[i]);
            if (run.length >= RUN_POINTS) {
                const last = run[run.length - 1];
                flush();
                run.push(last);
            }
        }
        flush();
    }
    return items;
}

function writeKvb(file, layers) {
    const chunks = [];
    const u32 = (v) => { const b = Buffer.alloc(4); b.writeUInt32LE(v); chunks.push(b); };
    const f32s = (vals) => {
        const b = Buffer.alloc(4 * vals.length);
        vals.forEach((v, i) => b.writeFloatLE(v, 4 * i));
        chunks.push(b);
    };
    chunks.push(Buffer.from('KVBM', 'ascii'));
    u32(1);
    u32(layers.length);
    let points = 0;
    for (const [kind, items] of layers) {
        u32(kind);
        u32(items.length);
        for (const item of items) {
            f32s(item.box);
            u32(item.rings.length);
            for (const ring of item.rings) {
                u32(ring.length);
                f32s(ring.flat());
                points += ring.length;
            }
        }
    }
    fs.writeFileSync(file, Buffer.concat(chunks));
    return points;
}

function ringArea(ring) {
    let a = 0;
    for (let i = 0, n = ring.length; i < n; i++) {
        const [x0, y0] = ring[i], [x1, y1] = ring[(i + 1) % n];
        a += x0 * y1 - x1 * y0;
    }
    return a / 2;
}

function ringCentroid(ring) {
    let cx = 0, cy = 0, a = 0;
    for (let i = 0, n = ring.length; i < n; i++) {
        const [x0, y0] = ring[i], [x1, y1] = ring[(i + 1) % n];
        const c = x0 * y1 - x1 * y0;
        a += c; cx += (x0 + x1) * c; cy += (y0 + y1) * c;
    }
    if (Math.abs(a) < 1e-12) return ring[0];
    return [cx / (3 * a), cy / (3 * a)];
}

function countryLabels(countriesTopo) {
    const geo = topojson.feature(countriesTopo, countriesTopo.objects.countries);
    const labels = [];
    for (const f of geo.features) {
        const name = f.properties?.name;
        if (!name || !f.geometry) continue;
        const polys = f.geometry.type === 'Polygon' ? [f.geometry.coordinates] : f.geometry.coordinates;
        let best = null, bestArea = 0;
        for (const poly of polys) {
            const ring = unwrapRing(poly[0]);
            const area = Math.abs(ringArea(ring));
            if (area > bestArea) { bestArea = area; best = ring; }
        }
        if (!best) continue;
        let [lon, lat] = ringCentroid(best);
        lon = ((lon + 540) % 360) - 180;
        labels.push({ name, lat: +lat.toFixed(3), lon: +lon.toFixed(3), area: +bestArea.toFixed(2) });
    }
    labels.sort((a, b) => b.area - a.area || a.name.localeCompare(b.name));
    return labels;
}

fs.mkdirSync(out, { recursive: true });
for (const lod of ['110m', '50m']) {
    const land = readTopo(`land-${lod}.json`);
    const countries = readTopo(`countries-${lod}.json`);
    const landGeo = topojson.feature(land, land.objects.land);
    const coast = topojson.mesh(land, land.objects.land);
    const borders = topojson.mesh(countries, countries.objects.countries, (a, b) => a !== b);
    const layers = [[0, landCells(landGeo)], [1, lineRuns(coast)], [2, lineRuns(borders)]];
    const file = path.join(out, `basemap-${lod}.kvb`);
    const points = writeKvb(file, layers);
    console.log(`${file}: ${layers.map(([k, it]) => `${['land', 'coast', 'border'][k]} ${it.length}`).join(', ')}, ` +
        `${points} points, ${fs.statSync(file).size} bytes`);
    if (lod === '50m') {
        const labels = countryLabels(countries);
        const labelFile = path.join(out, 'labels.json');
        fs.writeFileSync(labelFile, JSON.stringify({ source: 'Natural Earth via world-atlas', countries: labels }) + '\n');
        console.log(`${labelFile}: ${labels.length} countries`);
    }
}
