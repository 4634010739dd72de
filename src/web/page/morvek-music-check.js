// @file morvek-music-check.js
// @brief Whether a file on the page's server can be tried at all, for the show and for the video's worker alike.

import { MusicProblem } from './morvek-constants.js';

export const kMusicProblems = MusicProblem;  // why a file cannot be played

/// A file on the server: is it there, and is there anything in it? Asks for its headers only, so that nothing is
/// sent twice. A server that will not answer that leaves it to the player to find out.
export async function checkOnServer(url) {
  const problems = kMusicProblems;
  try {
    const response = await fetch(url, { method: 'HEAD', cache: 'no-store' });
    if (response.status === 404) return problems.missing;
    if (response.status === 405 || response.status === 501) return problems.none;
    if (!response.ok) return problems.refused;
    return response.headers.get('Content-Length') === '0' ? problems.empty : problems.none;
  } catch (error) {
    return problems.refused;
  }
}
