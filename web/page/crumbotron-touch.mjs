// The editor under fingers. A finger needs about 44 CSS pixels to hit what it
// aims at, far more than a knob's picture at a phone's size, so on a touch
// screen each control takes the room around its picture up to its
// neighbours', and the picture is shown large: cut to the part that plays,
// and turned along a phone's length when it is held upright.

export const fingerPixels = 44;

// The part of the picture that plays: the panel's controls, the SIGNAL lamp,
// the pads and the keys, without the wood around them.
export const livePart = { x: 100, y: 84, width: 576, height: 288 };

// The zoom, the part shown and whether it is turned, for a screen's room.
export function touchFit(roomWidth, roomHeight, largestZoom) {
    const upright = Math.min(roomWidth / livePart.width, roomHeight / livePart.height);
    const turned = Math.min(roomWidth / livePart.height, roomHeight / livePart.width);
    return { zoom: Math.min(largestZoom, Math.max(upright, turned)), source: livePart, turned: turned > upright };
}

const overlaps = (a0, a1, b0, b1) => a0 < b1 && b0 < a1;

// Each control's touch area, in picture pixels, at least `need` each way
// where the neighbours leave room, and never over another's picture or the
// keys (which lie from keysTop down). Controls side by side share their row:
// each boundary lies in the gap between two pictures, moved off the middle
// where one of them would be narrower than a finger. Controls one above the
// other part at the middle of the gap between them.
export function touchAreas(areas, need, keysTop) {
    const touch = areas.map((a) => {
        const grow = (start, size) => [Math.min(start, start + size / 2 - need / 2), Math.max(start + size, start + size / 2 + need / 2)];
        const [left, right] = grow(a.x, a.width);
        const [top, bottom] = grow(a.y, a.height);
        return { left, right, top, bottom: Math.min(bottom, keysTop) };
    });
    const rows = [];
    areas.forEach((a, i) => {
        const row = rows.find((members) => members.some((j) => overlaps(a.y, a.y + a.height, areas[j].y, areas[j].y + areas[j].height)));
        if (row) row.push(i);
        else rows.push([i]);
    });
    for (const row of rows) shareRow(row.sort((i, j) => areas[i].x - areas[j].x), areas, touch, need);
    areas.forEach((a, i) => areas.forEach((b, j) => {
        if (a.y + a.height > b.y || !overlaps(touch[i].left, touch[i].right, touch[j].left, touch[j].right)) return;
        const middle = (a.y + a.height + b.y) / 2;
        touch[i].bottom = Math.min(touch[i].bottom, middle);
        touch[j].top = Math.max(touch[j].top, middle);
    }));
    return touch.map(({ left, right, top, bottom }) => ({ x: left, y: top, width: right - left, height: bottom - top }));
}

function shareRow(row, areas, touch, need) {
    if (row.length < 2) return;
    const left = row.map((i) => areas[i].x);
    const right = row.map((i) => areas[i].x + areas[i].width);
    const last = row.length - 1;
    const bounds = row.slice(0, last).map((_, k) => (right[k] + left[k + 1]) / 2);
    for (let k = 1; k < last; ++k)
        if (bounds[k] - bounds[k - 1] < need) bounds[k] = Math.min(left[k + 1], bounds[k - 1] + need);
    for (let k = last - 1; k >= 1; --k)
        if (bounds[k] - bounds[k - 1] < need) bounds[k - 1] = Math.max(right[k - 1], bounds[k] - need);
    row.forEach((i, k) => {
        touch[i].left = k === 0 ? Math.min(left[0], bounds[0] - need) : bounds[k - 1];
        touch[i].right = k === last ? Math.max(right[last], bounds[last - 1] + need) : bounds[k];
    });
}
