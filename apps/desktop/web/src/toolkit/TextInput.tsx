// A text input, and a text area, whose keys typed just before a press
// reach its text, also when the press took it away (see keepTypedAhead).
// `onText` hears every change of the text: the one of the view's latest
// render.

import { useRef } from 'react';
import type { InputHTMLAttributes, TextareaHTMLAttributes } from 'react';
import { useTypedAhead } from './typedAhead';

export interface TextInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'onChange'> {
  onText: (text: string) => void;
}

export function TextInput({ onText, ...props }: TextInputProps) {
  const field = useRef<HTMLInputElement>(null);
  useTypedAhead(field, onText);
  return <input ref={field} {...props} onChange={(e) => onText(e.target.value)} />;
}

export interface TextAreaProps extends Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, 'onChange'> {
  onText: (text: string) => void;
}

export function TextArea({ onText, ...props }: TextAreaProps) {
  const field = useRef<HTMLTextAreaElement>(null);
  useTypedAhead(field, onText);
  return <textarea ref={field} {...props} onChange={(e) => onText(e.target.value)} />;
}
