import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { ArtworkLightbox, type ArtworkLightboxProps } from './artwork-lightbox';
import { makeFile } from '../testing/test-fixtures';

afterEach(() => vi.restoreAllMocks());

const files = [
  makeFile('a', { filename: 'front.png', is_cover: true }),
  makeFile('b', { filename: 'back.png' }),
  makeFile('c', { filename: 'inlay.png' }),
];

function show(props: Partial<ArtworkLightboxProps> = {}) {
  const onClose = vi.fn();
  const onSetCover = vi.fn();
  const all = { open: true, files, onClose, onSetCover, ...props };
  const view = render(<ArtworkLightbox {...all} />);
  return { ...view, onClose, onSetCover, all };
}

const shown = () => screen.getByRole('dialog').getAttribute('aria-label');
const key = (name: string) => fireEvent.keyDown(window, { key: name });

describe('the artwork lightbox', () => {
  test('opens at the given image, numbered in the header, with its source through the asset scheme', () => {
    show({ initialIndex: 2 });
    expect(shown()).toBe('inlay.png');
    expect(screen.getByText('3 / 3')).toBeTruthy();
    expect(screen.getByRole('img', { name: 'inlay.png' }).getAttribute('src')).toBe(
      `asset://localhost/${encodeURIComponent(files[2]!.file_path)}`,
    );
    expect(screen.getAllByRole('button', { name: /^Show / })).toHaveLength(3);
  });

  test('previous and next wrap around, by button, arrow key and thumbnail', () => {
    show();
    key('ArrowLeft');
    expect(shown()).toBe('inlay.png');
    key('ArrowRight');
    expect(shown()).toBe('front.png');
    fireEvent.click(screen.getByRole('button', { name: 'Previous image' }));
    expect(shown()).toBe('inlay.png');
    fireEvent.click(screen.getByRole('button', { name: 'Next image' }));
    expect(shown()).toBe('front.png');
    fireEvent.click(screen.getByRole('button', { name: 'Show back.png' }));
    expect(shown()).toBe('back.png');
  });

  test('Escape in fullscreen leaves fullscreen; the second Escape closes; fullscreen outlives closing', () => {
    const { onClose, rerender, all } = show();
    fireEvent.click(screen.getByTitle('Fullscreen'));
    key('Escape');
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByTitle('Fullscreen')).toBeTruthy();
    fireEvent.click(screen.getByTitle('Fullscreen'));
    rerender(<ArtworkLightbox {...all} open={false} />);
    key('Escape');
    expect(onClose).not.toHaveBeenCalled();
    rerender(<ArtworkLightbox {...all} open />);
    expect(screen.getByTitle('Exit fullscreen')).toBeTruthy();
    key('Escape');
    key('Escape');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test('the backdrop and the close button ask to close', () => {
    const { onClose } = show();
    fireEvent.click(screen.getByTestId('lightbox-backdrop'));
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  test('the cover carries the badge and no Set as cover; another image offers it', () => {
    const { onSetCover } = show();
    const header = screen.getByText('1 / 3').parentElement!;
    expect(within(header).getByText('Cover')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Set as cover' })).toBeNull();
    key('ArrowRight');
    fireEvent.click(screen.getByRole('button', { name: 'Set as cover' }));
    expect(onSetCover).toHaveBeenCalledWith('b');
  });

  test('without onSetCover no image offers the cover button', () => {
    show({ onSetCover: undefined, initialIndex: 1 });
    expect(screen.queryByRole('button', { name: 'Set as cover' })).toBeNull();
  });

  test('a single image shows no position, arrows or strip, and the arrow keys keep it', () => {
    show({ files: [files[1]!] });
    key('ArrowRight');
    expect(shown()).toBe('back.png');
    expect(screen.queryByText('1 / 1')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Next image' })).toBeNull();
    expect(screen.queryByRole('button', { name: /^Show / })).toBeNull();
  });

  test('an empty list or a closed lightbox shows nothing and listens to no key', () => {
    const { onClose, rerender, all } = show({ files: [] });
    expect(screen.queryByRole('dialog')).toBeNull();
    rerender(<ArtworkLightbox {...all} files={files} open={false} />);
    expect(screen.queryByRole('dialog')).toBeNull();
    key('Escape');
    expect(onClose).not.toHaveBeenCalled();
  });
});
