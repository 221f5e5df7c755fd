// A text input, and a text area, whose keys typed just before a press
// reach its text, also when the press took it away (see keepTypedAhead).
// `onText` hears every change of the text: the one of the view's latest
// render. `ref`, when given, is the element's.

import { useImperativeHandle, useRef } from 'react';
import type { InputHTMLAttributes, Ref, TextareaHTMLAttributes } from 'react';
import { useTypedAhead } from './typedAhead';

export interface TextInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'onChange'> {
  onText: (text: string) => void;
  ref?: Ref<HTMLInputElement>;
}

export function TextInput({ onText, ref, ...props }: TextInputProps) {
  const field = useRef<HTMLInputElement>(null);
  useImperativeHandle(ref, () => field.current!, []);
  useTypedAhead(field, onText);
  return <input ref={field} {...props} onChange={(e) => onText(e.target.value)} />;
}

export interface TextAreaProps extends Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, 'onChange'> {
  onText: (text: string) => void;
  ref?: Ref<HTMLTextAreaElement>;
}

export function TextArea({ onText, ref, ...props }: TextAreaProps) {
  const field = useRef<HTMLTextAreaElement>(null);
  useImperativeHandle(ref, () => field.current!, []);
  useTypedAhead(field, onText);
  return <textarea ref={field} {...props} onChange={(e) => onText(e.target.value)} />;
}
