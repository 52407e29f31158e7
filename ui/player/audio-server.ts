import { getAudioServerPort } from '../api/client';

// Where the back end's loopback audio server listens, and the token its URLs carry.
export interface AudioServerAddress {
  port: number;
  token: string;
}

// Asks the back end; its first answer starts the server.
export async function fetchAudioServerAddress(): Promise<AudioServerAddress> {
  const [port, token] = await getAudioServerPort();
  return { port, token };
}

let pageLoadRequest: Promise<AudioServerAddress> | null = null;

// Sent while the page's script is first evaluated, before anything is drawn; the player takes it over.
export function requestAudioServerAddress(): Promise<AudioServerAddress> {
  pageLoadRequest = fetchAudioServerAddress();
  // On a first run it fails (no configuration yet); the player asks again when it needs the address.
  pageLoadRequest.catch(() => {});
  return pageLoadRequest;
}

// Hands the page-load request to its one owner, or sends a new one when there is none to hand.
export function takePageLoadRequest(): Promise<AudioServerAddress> {
  const request = pageLoadRequest ?? fetchAudioServerAddress();
  pageLoadRequest = null;
  return request;
}
