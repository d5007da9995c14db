// Renders a performance faster than real time through the page's own audio
// worklet, in an OfflineAudioContext: what the browser plays, sample for sample.
//   renderOffline({ sampleRate, frames, seed, values, schedule: [{ frame, bytes }] })
// values are plain parameter values by index (null keeps the default);
// returns the two channels.

export async function renderOffline({ sampleRate, frames, seed, values, schedule }) {
    const wasm = await (await fetch(new URL("crumbotron.wasm", import.meta.url))).arrayBuffer();
    const context = new OfflineAudioContext({ numberOfChannels: 2, length: frames, sampleRate });
    await context.audioWorklet.addModule(new URL("crumbotron-worklet.mjs", import.meta.url));
    const node = new AudioWorkletNode(context, "crumbotron", {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: { wasm, seed, values, schedule },
    });
    node.connect(context.destination);
    const rendered = await context.startRendering();
    return [rendered.getChannelData(0), rendered.getChannelData(1)];
}
