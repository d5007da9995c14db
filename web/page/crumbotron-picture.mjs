// Draws the editor's picture as the plug-in's editor paints it: the panel,
// the lit lamp, the key marks, the turned knobs, the release thumb and the
// two levers, from the same pictures (the 2x set wherever it is drawn larger
// than the 1x set was made).

const knobStartAngle = Math.fround(Math.PI * 1.222);
const knobEndAngle = Math.fround(Math.PI * 2.778);
const colour = (argb) => `rgba(${(argb >>> 16) & 255}, ${(argb >>> 8) & 255}, ${argb & 255}, ${((argb >>> 24) & 255) / 255})`;
const playingMark = colour(0x2600bfff);
const blackHighlight = colour(0x6600bfff);
const whiteHighlight = colour(0x4ce8d5a3);
const switchOnTint = colour(0x4000bfff);
const switchHoverGlow = colour(0x1affffff);

// The controls' pictures come with the layout, keyed by their parameters.
const pictureNames = { background: "background", lamp: "lamp_lit" };

async function loadImage(url) {
    const image = new Image();
    image.src = url;
    await image.decode();
    return image;
}

// The parameter a knob shows: a shared knob's other one while its switch is on.
export function shownOnKnob(layout, valueOf, id) {
    const sharing = layout.sharedKnobs.find((shared) => shared.knob === id);
    return sharing && valueOf(sharing.whileOn) > 0.5 ? sharing.moves : id;
}

// The 2x set wherever a panel point takes more than one canvas pixel, so a
// picture is never drawn larger than it was made.
export const pictureSetFor = (scale) => (scale > 1 ? "_2x" : "");

export class Picture {
    constructor(canvas, layout) {
        this.canvas = canvas;
        this.layout = layout;
        this.sets = new Map();   // suffix -> a promise of its images
    }

    // Starts loading a set at once; later calls share it.
    loadSet(suffix) {
        if (!this.sets.has(suffix)) {
            const { knobs, sliders, switches } = this.layout;
            const controls = [...knobs, ...sliders, ...switches];
            const names = { ...pictureNames, ...Object.fromEntries(controls.map((control) => [control.parameter, control.picture])) };
            this.sets.set(suffix, Promise.all(Object.entries(names).map(
                async ([key, name]) => [key, await loadImage(`images/${name}${suffix}.png`)])).then(Object.fromEntries));
        }
        return this.sets.get(suffix);
    }

    // Canvas pixels to a panel point: the zoom times the device pixel ratio.
    // The canvas holds the part of the picture the source names, the whole by default.
    async setScale(scale, source = { x: 0, y: 0, width: this.layout.width, height: this.layout.height }) {
        const images = await this.loadSet(pictureSetFor(scale));
        const { canvas } = this;
        this.images = images;
        this.scale = scale;
        this.source = source;
        canvas.width = Math.round(source.width * scale);
        canvas.height = Math.round(source.height * scale);
        this.g = canvas.getContext("2d");
        const [scaleX, scaleY] = [canvas.width / source.width, canvas.height / source.height];
        this.g.setTransform(scaleX, 0, 0, scaleY, -source.x * scaleX, -source.y * scaleY);
        this.g.imageSmoothingQuality = "high";
    }

    draw({ values, parameters, pressedKey, playingKey, voiceActive, hoveredSwitch }) {
        const { g, layout, images } = this;
        const valueOf = (id) => values[parameters.findIndex((p) => p.id === id)];
        const proportionOf = (id) => {
            const p = parameters.find((q) => q.id === id);
            return (valueOf(id) - p.minimum) / (p.maximum - p.minimum);
        };

        g.drawImage(images.background, 0, 0, layout.width, layout.height);
        if (voiceActive) {
            const lamp = layout.activityLight;
            g.drawImage(images.lamp, lamp.x, lamp.y, lamp.width, lamp.height);
        }
        this.markKey(playingKey, () => playingMark);
        this.markKey(pressedKey, (region) => (region.isBlack ? blackHighlight : whiteHighlight));
        layout.knobs.forEach((knob) => this.drawKnob(knob, images[knob.parameter], proportionOf(shownOnKnob(layout, valueOf, knob.parameter))));
        layout.sliders.forEach((slider) => this.drawThumb(slider, images[slider.parameter], proportionOf(slider.parameter)));
        layout.switches.forEach((lever) => this.drawSwitch(lever, images[lever.parameter], valueOf(lever.parameter) > 0.5,
                                                           hoveredSwitch === lever.parameter));
    }

    markKey(code, colourFor) {
        const region = this.layout.keyRegions.find((r) => r.code === code);
        if (!region) return;
        const b = region.bounds;
        this.g.fillStyle = colourFor(region);
        this.g.fillRect(Math.round(b.x), Math.round(b.y), Math.round(b.width), Math.round(b.height));
    }

    // Turned about the centre of its square, scaled so its larger side fills the smaller side of the area.
    drawKnob(area, image, proportion) {
        const { g } = this;
        const angle = knobStartAngle + proportion * (knobEndAngle - knobStartAngle);
        const centreX = area.x + area.width * 0.5;
        const centreY = area.y + area.height * 0.5;
        const [imageWidth, imageHeight] = this.panelSize(image);
        const scale = Math.fround(Math.min(area.width, area.height) / Math.max(imageWidth, imageHeight));
        const width = Math.trunc(scale * imageWidth);
        const height = Math.trunc(scale * imageHeight);
        g.save();
        g.translate(centreX, centreY);
        g.rotate(angle);
        g.translate(-centreX, -centreY);
        g.drawImage(image, Math.trunc(centreX - width * 0.5), Math.trunc(centreY - height * 0.5), width, height);
        g.restore();
    }

    // A picture's size on the panel, whichever set it comes from.
    panelSize(image) {
        const scale = this.images.background.naturalWidth / this.layout.width;
        return [image.naturalWidth / scale, image.naturalHeight / scale];
    }

    // Inside the slider, narrowed by the thumb's radius on both sides; the thumb drawn at the slider's height.
    drawThumb(area, image, proportion) {
        const radius = Math.min(12, Math.trunc(area.height * 0.5));
        const x = radius, width = area.width - 2 * radius, height = area.height;
        const [imageWidth, imageHeight] = this.panelSize(image);
        const drawnWidth = height / imageHeight * imageWidth;
        const left = Math.trunc(proportion * (width - drawnWidth) + (x + drawnWidth * 0.5) - drawnWidth * 0.5);
        this.g.drawImage(image, area.x + left, area.y, Math.trunc(drawnWidth), height);
    }

    // Upright with a blue tint when on, flipped upside down when off.
    drawSwitch(area, image, on, hovered) {
        const { g } = this;
        g.save();
        if (on) {
            g.drawImage(image, area.x, area.y, area.width, area.height);
            g.fillStyle = switchOnTint;
            roundedRectangle(g, area.x + 2, area.y + 2, Math.max(area.width - 4, 0), Math.max(area.height - 4, 0), 3);
        } else {
            g.translate(0, area.y * 2 + area.height);
            g.scale(1, -1);
            g.drawImage(image, area.x, area.y, area.width, area.height);
        }
        g.restore();
        if (hovered) {
            g.fillStyle = switchHoverGlow;
            roundedRectangle(g, area.x + 1, area.y + 1, Math.max(area.width - 2, 0), Math.max(area.height - 2, 0), 3);
        }
    }
}

function roundedRectangle(g, x, y, width, height, radius) {
    g.beginPath();
    g.roundRect(x, y, width, height, radius);
    g.fill();
}
